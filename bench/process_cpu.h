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

// CPU time (user + system) from a /proc stat file, in seconds; -1 when it cannot be read.
inline double cpuSecondsIn(const std::string& statPath) {
  std::ifstream stat(statPath);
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

// CPU time used by another process so far, in seconds; -1 when it cannot be read.
inline double cpuSecondsOf(pid_t pid) { return cpuSecondsIn("/proc/" + std::to_string(pid) + "/stat"); }

// CPU time used by one thread of this process so far, in seconds; -1 when it cannot be read.
inline double cpuSecondsOfThread(pid_t tid) { return cpuSecondsIn("/proc/self/task/" + std::to_string(tid) + "/stat"); }
