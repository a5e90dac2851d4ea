#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cli/json_text.h"

namespace {

TEST(JsonTextTest, ValuesAreWrittenExactly) {
  const struct {
    QString written;
    const char* expected;
  } cases[] = {
      {json::integer((std::int64_t{1} << 53) + 1), "9007199254740993"},
      {json::integer(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {json::integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {json::real(12.3456, 3), "12.346"},
      {json::real(1e20, 2), "100000000000000000000.00"},  // never in exponent form
      {json::real(std::nan(""), 3), "null"},
      {json::real(std::numeric_limits<double>::infinity(), 3), "null"},
      {json::string("plain"), "\"plain\""},
      {json::string("say \"hi\" \\ now"), R"("say \"hi\" \\ now")"},
      {json::string("two\nlines\r\tand\x01"), R"("two\nlines\r\tand\u0001")"},
      {json::string(QStringLiteral("Wi\u2011Fi Z\u00fcrich")), "\"Wi\u2011Fi Z\u00fcrich\""},
      {json::optionalString(std::nullopt), "null"},
      {json::Object().text(), "{}"},
      {json::Object().add("b", json::integer(1)).add("a", json::null()).text(), R"({"b":1,"a":null})"},
      {json::array({}), "[]"},
      {json::array({"1", "{}"}), "[\n1,\n{}\n]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written.toStdString(), c.expected);
}

}  // namespace
