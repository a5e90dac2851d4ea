// The HTTPS stand-in for the speed-test service that link_accuracy runs in the far namespace of a
// shaped link: "/__down" and "/__up" as the tests' local server serves them, with a certificate made
// by openssl at start for the address it listens on.
//   link_server ADDRESS PORT CA_FILE     copies the CA to CA_FILE, prints "ready", serves until
//                                        SIGTERM or SIGINT
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QFile>

#include "tests/app/features/speedtest/test_server.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: link_server ADDRESS PORT CA_FILE\n");
    return 2;
  }
  // Blocked before the server's threads start, so that only sigwait below sees them.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  QCoreApplication app(argc, argv);
  const QString address = QString::fromLocal8Bit(argv[1]);
  TestCertificates certificates(address);
  QFile::remove(argv[3]);
  if (!QFile::copy(certificates.caFile(), argv[3])) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  TestServer::Options options;
  options.address = address.toStdString();
  options.port = std::atoi(argv[2]);
  TestServer server(certificates, options);
  std::printf("ready\n");
  std::fflush(stdout);
  int signal = 0;
  sigwait(&ending, &signal);
  std::printf("served %lld bytes, received %lld bytes\n", server.bytesSent.load(), server.bytesReceived.load());
  return 0;
}
