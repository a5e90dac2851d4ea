// Takes usage samples in a loop until it is killed: metering_sampler <database> <network namespace>
// [--report]. With --report it writes one line to its standard output after each sample, so that a
// test can time the samples. The fault tests kill it at random moments to check that no sample is
// ever half booked.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <QDateTime>

#include "host/metering/usage_store.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "--report") == 0)) return 2;
  const bool report = argc == 4;
  const int ns = ::open((std::string("/var/run/netns/") + argv[2]).c_str(), O_RDONLY | O_CLOEXEC);
  if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
    std::perror("setns");
    return 1;
  }
  UsageStore store(QString::fromLocal8Bit(argv[1]));
  while (true) {
    store.sample(QDateTime::currentDateTime(), false);
    if (report && ::write(STDOUT_FILENO, "sampled\n", 8) != 8) return 1;
  }
}
