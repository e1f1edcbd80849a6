// Z85 encoding and decoding (ZeroMQ RFC 32).
#include "bridge/key/z85.hpp"

#include <array>
#include <cstdint>

namespace velmora {
namespace {

// Converts between bytes and text in independent groups, most significant digit first. Encoding
// indexes this alphabet by digit, and decoding uses a reverse table built from it at compile time,
// so the two directions agree. Both check the length before looping, which keeps reads within a
// group in bounds; empty input gives an empty result, not nothing.
constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

constexpr std::array<int, 256> make_digit_table() {
  std::array<int, 256> table{};
  // -1 marks a byte outside the alphabet; 0 could not, being the digit of '0'.
  for (auto& digit : table) digit = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return table;
}
constexpr auto kDigits = make_digit_table();

}  // namespace

std::optional<std::string> z85_encode(std::span<const std::byte> bytes) {
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = 0;
    for (std::size_t j = 0; j < 4; ++j) value = value << 8 | std::to_integer<std::uint32_t>(bytes[i + j]);
    std::array<char, 5> group{};
    // Remainders come out least significant first, so the group fills from its back: value 85
    // gives "00010".
    for (auto k = group.rbegin(); k != group.rend(); ++k) {
      *k = kAlphabet[value % 85];
      value /= 85;
    }
    text.append(group.data(), group.size());
  }
  return text;
}

std::optional<std::vector<std::byte>> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) return std::nullopt;
  std::vector<std::byte> bytes;
  bytes.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    std::uint64_t value = 0;
    for (std::size_t j = 0; j < 5; ++j) {
      const int digit = kDigits[static_cast<unsigned char>(text[i + j])];
      if (digit < 0) return std::nullopt;
      value = value * 85 + static_cast<std::uint64_t>(digit);
    }
    // Five digits reach 85^5 - 1 = 4437053124 ("#####"), more than four bytes hold, hence the
    // 64-bit sum and this refusal.
    if (value > 0xFFFFFFFFu) return std::nullopt;
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::byte>(value >> shift & 0xFF));
  }
  return bytes;
}

}  // namespace velmora
