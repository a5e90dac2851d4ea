#pragma once

#include <QString>

#include "app/features/speedtest/speed_test_engine.h"

// The service that speed tests measure: Cloudflare's, unless the environment names a stand-in on this
// machine, as the demo host and the benchmarks do with a local HTTPS server:
//   TAVELIN_SPEEDTEST_URL  an https address whose host is a loopback address ("https://127.0.0.1:8443")
//   TAVELIN_SPEEDTEST_CA   the certificates to trust for it instead of the system's
// Anything else (another scheme, another host, no CA file) is ignored, so the variable can never send a
// test's traffic off the machine; certificate checks stay on.
SpeedTestService speedTestService();

// The same rule on given values.
SpeedTestService speedTestService(const QString& url, const QString& caFile);
