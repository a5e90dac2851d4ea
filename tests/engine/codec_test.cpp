/*
 * Checks the binary format from both sides: values that must survive encoding and decoding, and
 * bytes that the decoder must turn down. Malformed input is spelled out byte by byte, a type byte
 * first and then a length or count where the kind has one, so these cases also pin the layout
 * itself. Method calls and reply envelopes come last and carry their arguments and results in the
 * same value encoding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/standard_codec.h"

using namespace engine;

namespace {

// Takes ints because bytes such as 0xff would be rejected as narrowing in a braced list of char
// where char is signed.
QByteArray bytesOf(std::initializer_list<int> raw) {
  QByteArray out;
  for (int b : raw) out.append(static_cast<char>(b));
  return out;
}

// A failed decode is recorded with the codec's own message, then stands in as null so that the
// caller can go on comparing.
Value roundTrip(const Value& v) {
  auto decoded = StandardCodec::decode(StandardCodec::encode(v));
  EXPECT_TRUE(decoded) << decoded.error;
  return decoded ? *decoded.value : Value();
}

// Wraps the number 1 in the given number of lists: a depth of 2 gives [[1]].
Value nested(int depth) {
  Value v = 1;
  for (int i = 0; i < depth; ++i) v = List{v};
  return v;
}

}  // namespace

TEST(StandardCodec, RoundTripsEveryKind) {
  const std::string longText(100000, 'x');
  const Value cases[] = {
      Value(),
      true,
      false,
      0,
      std::numeric_limits<std::int64_t>::max(),
      std::numeric_limits<std::int64_t>::min(),
      -1,
      0.0,
      -0.0,
      1.5,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::max(),
      "",
      "Wi\u2011Fi 12\u00a0MB/s \U0001F680",
      longText,
      Bytes{},
      Bytes{0, 255, 128, 0},
      List{},
      Map{},
      List{1, "two", 3.0, Value(), Bytes{7}, List{List{}}, Map{{"k", false}}},
      Map{{"z", 1}, {"a", 2}, {"m", Map{{"inner", List{1, 2, 3}}}}, {"", "empty key"}},
      nested(StandardCodec::maxDepth),
  };
  for (const Value& v : cases) EXPECT_EQ(roundTrip(v), v);
}

// Equality is no help here: -0.0 equals 0.0, and NaN does not equal itself.
TEST(StandardCodec, KeepsSignedZeroAndNaN) {
  EXPECT_TRUE(std::signbit(*roundTrip(-0.0).asDouble()));
  EXPECT_TRUE(std::isnan(*roundTrip(std::nan("")).asDouble()));
}

TEST(StandardCodec, MapKeepsInsertionOrder) {
  Map m{{"zeta", 1}, {"alpha", 2}, {"mid", 3}};
  const Value decoded = roundTrip(m);
  const Map* back = decoded.asMap();
  ASSERT_NE(back, nullptr);
  // The keys are in neither rising nor falling order, so a container that sorts them would be
  // noticed.
  std::vector<std::string> keys;
  for (const auto& entry : *back) keys.push_back(entry.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
}

TEST(StandardCodec, RejectsMalformedInput) {
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  QByteArray tooDeep;
  // Each pair of bytes opens a list of one element. The loop runs maxDepth + 2 times, two levels
  // more than the deepest value in the round trip test, and the null after it completes the value,
  // leaving depth as the only reason to refuse it.
  for (int i = 0; i <= StandardCodec::maxDepth + 1; ++i) tooDeep.append(bytesOf({StandardCodec::list, 1}));
  tooDeep.append(char(StandardCodec::null));
  // Lengths and counts are varints: seven bits a byte, lowest first, with the high bit set while
  // more follow. Four 0xff bytes and 0x0f thus make 28 + 4 one bits, a count of 4294967295 with no
  // elements behind it.
  const Case cases[] = {
      {"empty", {}},
      {"unknown type byte", bytesOf({9})},
      {"type byte 255", bytesOf({255})},
      {"int cut short", bytesOf({StandardCodec::int64, 1, 2, 3})},
      {"double cut short", bytesOf({StandardCodec::float64, 0, 0})},
      {"string length past the end", bytesOf({StandardCodec::string, 5, 'a', 'b'})},
      {"string length missing", bytesOf({StandardCodec::string})},
      {"length varint cut off", bytesOf({StandardCodec::bytes, 0x80})},
      {"length over 64 bits",
       bytesOf({StandardCodec::bytes, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 1})},
      {"huge length", bytesOf({StandardCodec::bytes, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f})},
      {"list count past the end", bytesOf({StandardCodec::list, 3, 0, 0})},
      {"huge list count", bytesOf({StandardCodec::list, 0xff, 0xff, 0xff, 0xff, 0x0f})},
      {"map key cut off", bytesOf({StandardCodec::map, 1, 4, 'a'})},
      {"map value missing", bytesOf({StandardCodec::map, 1, 1, 'a'})},
      {"invalid UTF-8", bytesOf({StandardCodec::string, 2, 0xc3, 0x28})},
      {"overlong UTF-8", bytesOf({StandardCodec::string, 2, 0xc0, 0xaf})},
      {"UTF-16 surrogate", bytesOf({StandardCodec::string, 3, 0xed, 0xa0, 0x80})},
      {"invalid UTF-8 key", bytesOf({StandardCodec::map, 1, 1, 0xff, 0})},
      {"duplicate map key", bytesOf({StandardCodec::map, 2, 1, 'a', 0, 1, 'a', 1})},
      {"trailing bytes", bytesOf({StandardCodec::null, 0})},
      {"nesting too deep", tooDeep},
  };
  for (const auto& c : cases) {
    auto decoded = StandardCodec::decode(c.bytes);
    EXPECT_FALSE(decoded) << c.what;
    EXPECT_FALSE(decoded.error.empty()) << c.what;
  }
}

TEST(StandardCodec, MethodCallsAndReplies) {
  MethodCall call{"getUsage", Map{{"from", "2024-03-01"}, {"to", "2024-02-01"}}};
  auto back = StandardCodec::decodeMethodCall(StandardCodec::encodeMethodCall(call));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->method, "getUsage");
  EXPECT_EQ(back->arguments, call.arguments);

  const MethodReply replies[] = {
      MethodReply::success(42),
      MethodReply::success(Value()),
      MethodReply::error("bad", "went wrong", Map{{"why", 1}}),
      MethodReply::notImplemented(),
  };
  // A success holding null and notImplemented must stay distinct, so the kind is compared as well
  // as the value.
  for (const auto& r : replies) {
    auto decoded = StandardCodec::decodeReply(StandardCodec::encodeReply(r));
    EXPECT_EQ(decoded.kind, r.kind);
    EXPECT_EQ(decoded.value, r.value);
    EXPECT_EQ(decoded.code, r.code);
    EXPECT_EQ(decoded.message, r.message);
  }
}

TEST(StandardCodec, MalformedEnvelopesAreErrors) {
  // The first byte picks the envelope: 0 is followed by one value, 1 by a code, a message and a
  // value. The cases are an unknown kind, a missing value, a byte too many, an error cut off after
  // its code, and a complete error with a byte left over.
  const QByteArray cases[] = {bytesOf({2}), bytesOf({0}), bytesOf({0, 0, 0}), bytesOf({1, 1, 'c'}),
                              bytesOf({1, 1, 'c', 0, 0, 0})};
  // A malformed reply comes back as an error reply, so callers handle it like any other failure,
  // whereas a malformed call gives an empty result.
  for (const auto& bytes : cases) EXPECT_EQ(StandardCodec::decodeReply(bytes).code, "malformed-reply");
  // The name is cut short here; the next two lack the argument and have a byte after it.
  EXPECT_FALSE(StandardCodec::decodeMethodCall(bytesOf({3, 'a'})));
  EXPECT_FALSE(StandardCodec::decodeMethodCall(bytesOf({1, 'a'})));
  EXPECT_FALSE(StandardCodec::decodeMethodCall(bytesOf({1, 'a', 0, 0})));
}
