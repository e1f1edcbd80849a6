// The URL standard's IPv4 and IPv6 parsers and serializers.
#include "bridge/acl/ip_address.hpp"

#include <vector>

namespace velmora {
namespace {

// Converts between the text of IP addresses and their numeric form, rejecting what does not fit.
// For IPv4, the host parser first asks ends_in_a_number and then calls parse_ipv4; both split the
// text with split_dots, which returns at least one part and keeps empty ones, and both read parts
// through parse_ipv4_number. parse_ipv6 fills eight 16-bit pieces from left to right and moves
// those after "::" to the end once their count is known. The serializers give each address a
// single spelling.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto dot = text.find('.', start);
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

int digit_value(char c, int radix) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < radix ? value : -1;
}

// Decimal, "0x" hexadecimal or "0" octal; values saturate above 2^32 so that range checks fail.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // A bare "0x" leaves no digits and so counts as zero; a lone "0" stays decimal, while "08" is
  // refused because 8 is no octal digit.
  int radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    radix = 8;
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = digit_value(c, radix);
    if (digit < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Clamping after each digit keeps the next product far below 2^64, so a long run of digits
    // cannot wrap round to a small number that looks valid.
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;
  }
  return value;
}

bool is_hex(char c) { return digit_value(c, 16) >= 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  // "09" counts as a number here although it is not valid octal; parse_ipv4 then fails, and the
  // host is refused rather than taken as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
  auto parts = split_dots(text);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills all the bytes the earlier ones leave. For "127.1" there are two numbers,
  // so the limit is 2^24 and the result is 127 * 2^24 + 1 = 2130706433, that is 127.0.0.1.
  const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::optional<Ipv6Address> parse_ipv6(std::string_view text) {
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
  const auto at_end = [&] { return i >= text.size(); };

  if (at(i) == ':') {
    if (at(i + 1) != ':') return std::nullopt;
    i += 2;
    compress = ++piece;
  }
  while (!at_end()) {
    if (piece == 8) return std::nullopt;
    if (at(i) == ':') {
      if (compress) return std::nullopt;
      ++i;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !at_end() && is_hex(at(i))) {
      value = value * 16 + static_cast<unsigned>(digit_value(at(i), 16));
      ++i;
      ++length;
    }
    if (at(i) == '.' && !at_end()) {
      // An IPv4 address in the last two pieces, as in "::ffff:192.0.2.1".
      if (length == 0) return std::nullopt;
      // The digits were read as hexadecimal, so step back and read them again as decimal.
      i -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (!at_end()) {
        std::optional<unsigned> part;
        if (numbers_seen > 0) {
          if (at(i) == '.' && numbers_seen < 4) ++i;
          else return std::nullopt;
        }
        if (at_end() || !is_digit(at(i))) return std::nullopt;
        while (!at_end() && is_digit(at(i))) {
          const auto digit = static_cast<unsigned>(at(i) - '0');
          if (!part) part = digit;
          else if (*part == 0) return std::nullopt;
          else part = *part * 10 + digit;
          if (*part > 255) return std::nullopt;
          ++i;
        }
        // Two decimal parts share a piece: 192 then 0 gives 0xC000, and 2 then 1 gives 0x0201.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (!at_end() && at(i) == ':') {
      ++i;
      // A single colon must be followed by another piece, so "1:" fails, while "1::" passes
      // because its second colon is handled at the top of the loop.
      if (at_end()) return std::nullopt;
    } else if (!at_end()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // For "::1" compress is 1 and piece is 2, so one swap moves the 1 from address[1] to
    // address[7] and leaves zeros behind.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    text += std::to_string(address >> shift & 0xFF);
    if (shift != 0) text.push_back('.');
  }
  return text;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::size_t best_start = 8, best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    // Strictly longer, so the first of two equal runs wins; the starting length of 1 keeps a lone
    // zero from being shortened.
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      // After an earlier piece its colon is already written, so one more completes the "::".
      text += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    std::string piece;
    for (unsigned value = address[i]; piece.empty() || value != 0; value >>= 4) piece.insert(piece.begin(), kHex[value & 0xF]);
    text += piece;
    if (i != 7) text.push_back(':');
  }
  return text;
}

}  // namespace velmora
