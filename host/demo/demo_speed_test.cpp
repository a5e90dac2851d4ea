#include "host/demo/demo_speed_test.h"

#include <stdexcept>

#include "engine/preferences_store.h"
#include "tests/app/features/speedtest/test_server.h"

namespace {

// The App stores the test length per direction under this key; 6 s is its shortest.
constexpr const char* kTestSecondsKey = "testSeconds";
constexpr int kTestSeconds = 6;

}  // namespace

DemoSpeedTest::DemoSpeedTest(bool failing) {
  try {
    certificates = std::make_unique<TestCertificates>();
    TestServer::Options options;
    if (failing) options.status = 503;
    server = std::make_unique<TestServer>(*certificates, options);
  } catch (const std::exception& error) {
    failure = QString("no local speed-test server: %1").arg(error.what());
    return;
  }
  qputenv("TAVELIN_SPEEDTEST_URL", server->base().toString().toUtf8());
  qputenv("TAVELIN_SPEEDTEST_CA", certificates->caFile().toUtf8());
  // The shortest test the App offers, so that a demo run is over in about 13 s.
  engine::PreferencesStore(engine::PreferencesStore::defaultPath("app")).set(kTestSecondsKey, kTestSeconds);
}

DemoSpeedTest::~DemoSpeedTest() = default;
