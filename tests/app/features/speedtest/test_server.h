#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace httplib {
class SSLServer;
}

// A CA, a certificate for `address` (127.0.0.1 unless told) signed by it, and an unrelated CA, made
// fresh with openssl.
class TestCertificates {
 public:
  explicit TestCertificates(const QString& address = QStringLiteral("127.0.0.1"));

  QString caFile() const { return dir.filePath("ca.pem"); }
  QString otherCaFile() const { return dir.filePath("other-ca.pem"); }
  QString certFile() const { return dir.filePath("server.pem"); }
  QString keyFile() const { return dir.filePath("server.key"); }

 private:
  QTemporaryDir dir;
};

// A local HTTPS stand-in for the speed-test service, on 127.0.0.1 unless told: "/__down?bytes=N" sends N zero
// bytes with the service's headers, "/__up" reads and counts a body. It counts exactly what it sent
// and received.
class TestServer {
 public:
  // The body of every response whose status is not 200.
  static constexpr std::string_view errorBody = "unavailable";

  struct Options {
    int status = 200;              // of every "/__down" and "/__up" response
    long long downloadCap = -1;    // when set: send this many bytes of each body, then hold the connection
    bool holdUploadReply = false;  // read each upload body, then hold the reply until the server stops
    std::string ray = "8a1b2c3d4e5f6071-FRA";
    std::optional<std::string> city = "Frankfurt";  // no "cf-meta-city" header when absent
    std::string ip = "203.0.113.7";
    std::string address = "127.0.0.1";  // to listen on; the certificates must name it
    int port = 0;                       // any free port when 0
  };

  TestServer(const TestCertificates& certificates, Options options);
  ~TestServer();

  QUrl base() const;
  int port() const { return boundPort; }

  std::atomic<long long> bytesSent{0};
  std::atomic<long long> bytesReceived{0};
  std::atomic<int> downloads{0};

 private:
  void _routes();

  Options options;
  std::unique_ptr<httplib::SSLServer> server;
  std::atomic<bool> stopping{false};
  int boundPort = 0;
  std::thread thread;
};
