#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <QEventLoop>
#include <QTimer>

// A virtual X server of a benchmark's own.
struct Xvfb {
  pid_t pid = -1;
  std::string display;
};

// Xvfb with one screen of `size` ("1280x800") on a free display, which it writes to a pipe once it
// accepts clients; none when it cannot start. Start it before Qt starts any thread (it forks).
inline std::optional<Xvfb> startXvfb(const char* size) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // a benchmark that is killed takes its server with it
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::string(size) + "x24";
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (pid > 0 && number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  if (pid <= 0 || number.empty()) return std::nullopt;
  return Xvfb{pid, ":" + number};
}

// Runs the event loop for `ms`.
inline void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}
