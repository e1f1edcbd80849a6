// Base64 encoding and strict decoding, four characters for every three bytes.
#include "bridge/transport/base64.hpp"

#include <array>
#include <cstdint>

namespace velmora {
namespace {

// Converts between raw bytes and padded base64 text. Encoding indexes the alphabet directly, while
// decoding uses a reverse table built from that alphabet at compile time, so the two directions
// cannot drift apart. Both gather 24 bits at a time, three bytes against four six-bit digits, and
// handle a shorter last group separately.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xff;

constexpr std::array<std::uint8_t, 256> make_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kInvalid);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    // '=' is not in the alphabet and so stays kInvalid, which makes the decoding loop refuse
    // padding anywhere but at the end.
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}
constexpr std::array<std::uint8_t, 256> kValues = make_values();

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string text;
  text.reserve(base64_length(bytes.size()));
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
  // Written as i + 3 because size() - 3 would wrap around for inputs under three bytes.
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    for (const int shift : {18, 12, 6, 0}) text.push_back(kAlphabet[(group >> shift) & 63]);
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    // Missing bytes count as zero bits: the single byte 0x4D gives group 0x4D0000, digits 19 and
    // 16, hence "TQ==".
    const std::uint32_t group = (byte(i) << 16) | (left == 2 ? byte(i + 1) << 8 : 0);
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    text.push_back(left == 2 ? kAlphabet[(group >> 6) & 63] : '=');
    text.push_back('=');
  }
  return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // A non-empty text has at least four characters here, so size() - 2 is in range.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  const std::size_t characters = text.size() - padding;
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < characters; ++i) {
    const std::uint8_t value = kValues[static_cast<unsigned char>(text[i])];
    if (value == kInvalid) return std::nullopt;
    group = (group << 6) | value;
    if (i % 4 == 3) {
      bytes.push_back(static_cast<char>(group >> 16));
      bytes.push_back(static_cast<char>((group >> 8) & 0xff));
      bytes.push_back(static_cast<char>(group & 0xff));
      group = 0;
    }
  }
  // The last group's unused low bits must be zero, so that each byte string has one encoding.
  if (padding == 2) {
    // Two digits carry 12 bits for one byte: "TQ==" leaves 0x4D0 and yields 0x4D, while "TR=="
    // leaves 0x4D1 and is refused.
    if ((group & 0x0f) != 0) return std::nullopt;
    bytes.push_back(static_cast<char>(group >> 4));
  } else if (padding == 1) {
    if ((group & 0x03) != 0) return std::nullopt;
    bytes.push_back(static_cast<char>(group >> 10));
    bytes.push_back(static_cast<char>((group >> 2) & 0xff));
  }
  return bytes;
}

}  // namespace velmora
