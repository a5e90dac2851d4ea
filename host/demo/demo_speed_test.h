#pragma once

#include <memory>
#include <optional>

#include <QString>

class TestCertificates;
class TestServer;

// A stand-in for the speed-test service on 127.0.0.1, so that the App's speed tests run for real
// without leaving the machine: an HTTPS server with a certificate authority made on the spot, which
// the App's tests measure and trust through TAVELIN_SPEEDTEST_URL and TAVELIN_SPEEDTEST_CA (set here,
// before the App starts a test). A failing stand-in answers every transfer with 503, as an unavailable
// service does. Needs the application object (it runs openssl to make the certificates).
class DemoSpeedTest {
 public:
  explicit DemoSpeedTest(bool failing);
  ~DemoSpeedTest();

  // Why the stand-in could not start; none when it runs.
  const std::optional<QString>& error() const { return failure; }

 private:
  std::unique_ptr<TestCertificates> certificates;
  std::unique_ptr<TestServer> server;
  std::optional<QString> failure;
};
