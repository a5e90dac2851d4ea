/*
 * Pins the text of the metrics exposition, first for single numbers and then for whole families.
 * integer() and real() turn numbers into text, a Family gathers samples through add(), and
 * exposition() joins the families in the order given. The comparison is byte for byte, so spacing,
 * escapes and line ends all count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cli/prometheus_text.h"

namespace {

using prometheus::Family;
using prometheus::MetricType;

// 2^53 + 1 is the first whole number a double cannot hold: had integer() gone through one, the
// text would end in 992 instead of 993.
TEST(PrometheusTextTest, ValuesAreWrittenExactlyAndReadBack) {
  const struct {
    QString written;
    const char* expected;
  } cases[] = {
      {prometheus::integer((std::int64_t{1} << 53) + 1), "9007199254740993"},
      {prometheus::integer(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {prometheus::integer(0), "0"},
      {prometheus::real(11812500), "11812500"},
      {prometheus::real(0.0125), "0.0125"},
      {prometheus::real(0.1 + 0.2), "0.30000000000000004"},  // the shortest text that reads back the same
      {prometheus::real(1e300), "1e+300"},
      {prometheus::real(-2.5), "-2.5"},
      {prometheus::real(std::nan("")), "NaN"},
      {prometheus::real(std::numeric_limits<double>::infinity()), "+Inf"},
      {prometheus::real(-std::numeric_limits<double>::infinity()), "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written.toStdString(), c.expected);
}

TEST(PrometheusTextTest, FamiliesEscapeTheirTextAndEmptyOnesAreLeftOut) {
  Family plain("app_up", MetricType::gauge, "Whether it is up.");
  plain.add("1");
  Family labelled("app_requests_total", MetricType::counter, "Requests\\answers\nper path.");
  // Inside a label value a bare quote would end the value early and a bare newline would end the
  // sample, so both are escaped, as is the backslash itself.
  labelled.add("3", {{"path", R"(a "b" \c)"}, {"line", "one\ntwo"}})
      .add("0", {{"path", QStringLiteral("Z\u00fcrich")}});
  const Family none("app_missing_seconds", MetricType::gauge, "Never measured.");

  EXPECT_EQ(prometheus::exposition({plain, none, labelled}).toStdString(),
            "# HELP app_up Whether it is up.\n"
            "# TYPE app_up gauge\n"
            "app_up 1\n"
            "# HELP app_requests_total Requests\\\\answers\\nper path.\n"
            "# TYPE app_requests_total counter\n"
            "app_requests_total{path=\"a \\\"b\\\" \\\\c\",line=\"one\\ntwo\"} 3\n"
            "app_requests_total{path=\"Z\u00fcrich\"} 0\n");
  // With no samples there is no HELP or TYPE line either.
  EXPECT_EQ(prometheus::exposition({none}), QString());
}

}  // namespace
