#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

// CPU time (user + system) used by this process so far, in seconds.
inline double cpuSecondsOfSelf() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time (user + system) used by another process so far, from /proc/<pid>/stat, in seconds; -1 when it
// cannot be read.
inline double cpuSecondsOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');  // the command name may hold blanks and parentheses
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  int read = 0;
  for (; read < 13 && fields >> field; ++read) {
    if (read == 11) utime = std::stoull(field);
    if (read == 12) stime = std::stoull(field);
  }
  if (read < 13) return -1;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}
