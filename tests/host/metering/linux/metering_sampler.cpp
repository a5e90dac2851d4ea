// Takes usage samples in a loop until it is killed: metering_sampler <database> <network namespace>.
// The fault tests kill it at random moments to check that no sample is ever half booked.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <QDateTime>

#include "host/metering/usage_store.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int ns = ::open((std::string("/var/run/netns/") + argv[2]).c_str(), O_RDONLY | O_CLOEXEC);
  if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
    std::perror("setns");
    return 1;
  }
  UsageStore store(QString::fromLocal8Bit(argv[1]));
  while (true) store.sample(QDateTime::currentDateTime(), false);
}
