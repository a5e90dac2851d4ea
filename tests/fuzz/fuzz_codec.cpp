// Decodes arbitrary bytes as a value, a method call and a reply envelope. Whatever decodes must
// encode back to bytes that decode to the same value.
#include <cstdint>
#include <cstdlib>

#include "engine/standard_codec.h"

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (auto decoded = StandardCodec::decode(bytes)) {
    auto again = StandardCodec::decode(StandardCodec::encode(*decoded.value));
    // NaN never equals itself, so compare the encodings rather than the values.
    if (!again || StandardCodec::encode(*again.value) != StandardCodec::encode(*decoded.value)) std::abort();
  }
  StandardCodec::decodeMethodCall(bytes);
  StandardCodec::decodeReply(bytes);
  return 0;
}
