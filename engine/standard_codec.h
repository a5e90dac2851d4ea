#pragma once

#include <optional>
#include <string>

#include <QByteArray>

#include "value.h"

namespace engine {

// The outcome of decoding outside bytes: a value, or an error that says what was wrong.
struct Decoded {
  std::optional<Value> value;
  std::string error;

  explicit operator bool() const { return value.has_value(); }
};

// A method call as it crosses a channel.
struct MethodCall {
  std::string method;
  Value arguments;
};

// A reply to a method call, or one event of an event channel.
struct MethodReply {
  enum class Kind { success, error, notImplemented };
  Kind kind = Kind::notImplemented;
  Value value;  // the result on success, the details on error
  std::string code;
  std::string message;

  static MethodReply success(Value v) { return {Kind::success, std::move(v), {}, {}}; }
  static MethodReply error(std::string code, std::string message, Value details = {}) {
    return {Kind::error, std::move(details), std::move(code), std::move(message)};
  }
  static MethodReply notImplemented() { return {}; }
  bool isSuccess() const { return kind == Kind::success; }
};

// The binary encoding of `Value`.
//
// Layout: one type byte, then the payload. Integers and doubles are 8 bytes little-endian; strings,
// bytes, lists and maps carry their length or count as an unsigned LEB128 number. Map keys are
// length-prefixed UTF-8. Decoding checks every length against what is left, validates UTF-8,
// limits nesting and rejects duplicate map keys and trailing bytes.
namespace StandardCodec {

enum Type : std::uint8_t { null = 0, trueValue, falseValue, int64, float64, string, bytes, list, map };

inline constexpr int maxDepth = 64;

QByteArray encode(const Value& value);
Decoded decode(const QByteArray& bytes);
Decoded decode(const char* data, std::size_t size);

QByteArray encodeMethodCall(const MethodCall& call);
std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes, std::string* error = nullptr);

// A reply envelope: success (0, value), error (1, code, message, details); an empty message is the
// not-implemented answer. Malformed envelopes decode as an error reply with code "malformed-reply".
QByteArray encodeReply(const MethodReply& reply);
MethodReply decodeReply(const QByteArray& bytes);

}  // namespace StandardCodec

}  // namespace engine
