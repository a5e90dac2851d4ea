/*
 * Turns `Value` trees into bytes and back, and frames method calls and replies around them.
 * Writing recurses through a visitor that appends to one buffer. Reading moves a pointer and a
 * count of remaining bytes through the caller's memory, which must stay alive meanwhile, and
 * checks that count before it touches the bytes. The first failure ends the whole read: every
 * level returns empty, and the message recorded where it happened reaches the caller through
 * `error()`.
 */
#include "standard_codec.h"

#include <bit>
#include <cstring>
#include <unordered_set>

namespace engine::StandardCodec {

namespace {

class Writer {
 public:
  explicit Writer(QByteArray& out) : out(out) {}

  void byte(std::uint8_t b) { out.append(static_cast<char>(b)); }

  // Seven bits go out at a time, lowest first, with the high bit set while more follow. 300
  // becomes 0xac 0x02. Testing at the end of the loop makes zero still produce its one byte.
  void size(std::uint64_t n) {
    do {
      std::uint8_t b = n & 0x7f;
      n >>= 7;
      byte(n ? (b | 0x80) : b);
    } while (n);
  }

  // Shifting instead of copying memory gives the same byte order on every processor.
  void fixed64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }

  void raw(const void* data, std::size_t n) {
    size(n);
    out.append(static_cast<const char*>(data), static_cast<qsizetype>(n));
  }

  void value(const Value& v) {
    // The list and map overloads come back here for their items, so the recursion is as deep as
    // the value. `maxDepth` is enforced only when reading.
    std::visit([this](const auto& x) { write(x); }, v.raw());
  }

 private:
  void write(std::monostate) { byte(null); }
  void write(bool b) { byte(b ? trueValue : falseValue); }
  void write(std::int64_t i) {
    byte(int64);
    fixed64(static_cast<std::uint64_t>(i));
  }
  void write(double d) {
    byte(float64);
    // Copies the exact bit pattern, so negative zero and NaN payloads survive.
    fixed64(std::bit_cast<std::uint64_t>(d));
  }
  void write(const std::string& s) {
    byte(string);
    // The text must already be valid UTF-8: it is not checked here, and the reader refuses
    // anything else.
    raw(s.data(), s.size());
  }
  void write(const Bytes& b) {
    byte(bytes);
    raw(b.data(), b.size());
  }
  void write(const List& l) {
    byte(list);
    size(l.size());
    for (const auto& item : l) value(item);
  }
  void write(const Map& m) {
    byte(map);
    size(m.size());
    for (const auto& [key, item] : m) {
      raw(key.data(), key.size());
      value(item);
    }
  }

  QByteArray& out;
};

// Rebuilds each code point from its lead byte and continuation bytes, because the bit patterns
// alone would let through overlong forms, surrogates and values above 0x10ffff.
bool validUtf8(const unsigned char* s, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    std::uint32_t cp;
    if ((c & 0xe0) == 0xc0) {
      extra = 1;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // `n - i` still counts the lead byte, so it must exceed `extra`. A lead that needs two more
    // bytes with only two bytes left in total is refused here, before the loop could read past the
    // end.
    if (n - i <= static_cast<std::size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3f);
    }
    // Indexed by `extra`: the smallest code point that needs that many continuation bytes. 0xc0
    // 0x80 decodes to 0, below 0x80, and is refused as overlong; 0xed 0xa0 0x80 gives 0xd800, a
    // surrogate.
    static constexpr std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

class Reader {
 public:
  Reader(const char* data, std::size_t size) : p(reinterpret_cast<const unsigned char*>(data)), left(size) {}

  bool atEnd() const { return left == 0; }
  const std::string& error() const { return failure; }

  std::optional<Value> value(int depth = 0) {
    // The outermost value has depth 0, so depth 64 is still read and 65 is refused. This bounds
    // the recursion, which input bytes would otherwise control.
    if (depth > maxDepth) return fail("nesting deeper than " + std::to_string(maxDepth));
    std::uint8_t type;
    if (!byte(type)) return std::nullopt;
    switch (type) {
      case null:
        return Value();
      case trueValue:
        return Value(true);
      case falseValue:
        return Value(false);
      case int64: {
        std::uint64_t v;
        if (!fixed64(v)) return std::nullopt;
        return Value(static_cast<std::int64_t>(v));
      }
      case float64: {
        std::uint64_t v;
        if (!fixed64(v)) return std::nullopt;
        return Value(std::bit_cast<double>(v));
      }
      case string: {
        std::string s;
        if (!text(s)) return std::nullopt;
        return Value(std::move(s));
      }
      case bytes: {
        std::uint64_t n;
        if (!length(n)) return std::nullopt;
        // `length` has already checked that `n` bytes remain, so `p + n` stays inside the buffer.
        // The bytes are copied, so the result does not depend on the input's lifetime.
        Bytes b(p, p + n);
        advance(n);
        return Value(std::move(b));
      }
      case list:
        return listValue(depth);
      case map:
        return mapValue(depth);
      default:
        return fail("unknown type byte " + std::to_string(type));
    }
  }

  std::optional<std::string> textValue() {
    std::string s;
    if (!text(s)) return std::nullopt;
    return s;
  }

 private:
  std::nullopt_t fail(std::string why) {
    // The first message is kept, as it names the place where reading stopped.
    if (failure.empty()) failure = std::move(why);
    return std::nullopt;
  }

  void advance(std::size_t n) {
    p += n;
    left -= n;
  }

  bool byte(std::uint8_t& b) {
    if (left < 1) return fail("truncated: a type byte is missing"), false;
    b = *p;
    advance(1);
    return true;
  }

  bool fixed64(std::uint64_t& v) {
    if (left < 8) return fail("truncated: 8 bytes expected, " + std::to_string(left) + " left"), false;
    v = 0;
    // Each byte is widened before the shift; a plain int could not be shifted by 32 or more.
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    advance(8);
    return true;
  }

  bool size(std::uint64_t& n) {
    n = 0;
    // The shifts run 0, 7, up to 63, so at most ten bytes are taken; a tenth that still announces
    // another fails below.
    for (int shift = 0; shift < 64; shift += 7) {
      if (left < 1) return fail("truncated: a length is cut off"), false;
      std::uint8_t b = *p;
      advance(1);
      n |= std::uint64_t{b & 0x7fu} << shift;
      if (!(b & 0x80)) return true;
    }
    return fail("a length runs past 64 bits"), false;
  }

  // A byte length that must fit in what is left.
  bool length(std::uint64_t& n) {
    if (!size(n)) return false;
    if (n > left) return fail("length " + std::to_string(n) + " runs past the end"), false;
    return true;
  }

  bool text(std::string& s) {
    std::uint64_t n;
    if (!length(n)) return false;
    // `s` is assigned and the position moved only once the bytes have passed.
    if (!validUtf8(p, n)) return fail("a string is not valid UTF-8"), false;
    s.assign(reinterpret_cast<const char*>(p), n);
    advance(n);
    return true;
  }

  // Every element takes at least one byte, so a count larger than what is left is malformed;
  // checking it first keeps a hostile count from reserving memory.
  bool count(std::uint64_t& n) {
    if (!size(n)) return false;
    if (n > left) return fail("count " + std::to_string(n) + " runs past the end"), false;
    return true;
  }

  std::optional<Value> listValue(int depth) {
    std::uint64_t n;
    if (!count(n)) return std::nullopt;
    List items;
    items.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
      auto item = value(depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    }
    return Value(std::move(items));
  }

  std::optional<Value> mapValue(int depth) {
    std::uint64_t n;
    if (!count(n)) return std::nullopt;
    Map entries;
    std::unordered_set<std::string> seen;
    for (std::uint64_t i = 0; i < n; ++i) {
      std::string key;
      if (!text(key)) return std::nullopt;
      // Inserting copies the key, which leaves `key` intact to be moved into the map below. Having
      // proved it new here, `appendNew` can skip the scan that `set` would make for every entry.
      if (!seen.insert(key).second) return fail("duplicate map key \"" + key + "\"");
      auto item = value(depth + 1);
      if (!item) return std::nullopt;
      entries.appendNew(std::move(key), std::move(*item));
    }
    return Value(std::move(entries));
  }

  // Moves only together with `left`, through `advance`, so `p + left` is always the end of the
  // input.
  const unsigned char* p;
  std::size_t left;
  std::string failure;
};

}  // namespace

QByteArray encode(const Value& value) {
  QByteArray out;
  Writer(out).value(value);
  return out;
}

Decoded decode(const char* data, std::size_t size) {
  Reader reader(data, size);
  auto value = reader.value();
  if (!value) return {std::nullopt, reader.error()};
  if (!reader.atEnd()) return {std::nullopt, "trailing bytes after the value"};
  return {std::move(value), {}};
}

Decoded decode(const QByteArray& bytes) { return decode(bytes.constData(), static_cast<std::size_t>(bytes.size())); }

QByteArray encodeMethodCall(const MethodCall& call) {
  QByteArray out;
  Writer writer(out);
  // The name carries no type byte, since its place is fixed; it is read back with `textValue`, not
  // `value`.
  writer.raw(call.method.data(), call.method.size());
  writer.value(call.arguments);
  return out;
}

std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes, std::string* error) {
  Reader reader(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  auto method = reader.textValue();
  // Skipped when the name failed, so one test of `arguments` below covers both steps.
  auto arguments = method ? reader.value() : std::nullopt;
  if (arguments && !reader.atEnd()) {
    if (error) *error = "trailing bytes after the arguments";
    return std::nullopt;
  }
  if (!arguments) {
    if (error) *error = reader.error();
    return std::nullopt;
  }
  return MethodCall{std::move(*method), std::move(*arguments)};
}

QByteArray encodeReply(const MethodReply& reply) {
  QByteArray out;
  Writer writer(out);
  switch (reply.kind) {
    case MethodReply::Kind::notImplemented:
      break;
    case MethodReply::Kind::success:
      writer.byte(0);
      writer.value(reply.value);
      break;
    case MethodReply::Kind::error:
      writer.byte(1);
      writer.raw(reply.code.data(), reply.code.size());
      writer.raw(reply.message.data(), reply.message.size());
      // Written even when there are no details: a null takes one byte, and the decoder expects a
      // value here.
      writer.value(reply.value);
      break;
  }
  return out;
}

MethodReply decodeReply(const QByteArray& bytes) {
  if (bytes.isEmpty()) return MethodReply::notImplemented();
  // Starts after the kind byte; the empty check above keeps the size from going below zero.
  Reader reader(bytes.constData() + 1, static_cast<std::size_t>(bytes.size() - 1));
  // An empty `why` means the reader itself stopped and holds the message.
  const auto malformed = [&reader](const std::string& why) {
    return MethodReply::error("malformed-reply", why.empty() ? reader.error() : why);
  };
  if (bytes[0] == 0) {
    auto value = reader.value();
    if (!value) return malformed({});
    if (!reader.atEnd()) return malformed("trailing bytes after the reply");
    return MethodReply::success(std::move(*value));
  }
  if (bytes[0] == 1) {
    auto code = reader.textValue();
    auto message = code ? reader.textValue() : std::nullopt;
    auto details = message ? reader.value() : std::nullopt;
    if (!details) return malformed({});
    if (!reader.atEnd()) return malformed("trailing bytes after the error");
    return MethodReply::error(std::move(*code), std::move(*message), std::move(*details));
  }
  // Without the cast, a byte such as 0xff would print as a negative number where char is signed.
  return malformed("unknown reply kind " + std::to_string(static_cast<unsigned char>(bytes[0])));
}

}  // namespace engine::StandardCodec
