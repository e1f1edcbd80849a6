// Percent-decoding and lossy UTF-8 decoding of request paths and page bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Replaces each "%" followed by two hex digits with the byte they name. A "%" that is not
// followed by two hex digits stays as it is, so malformed escapes pass through unchanged.
[[nodiscard]] std::string percent_decode(std::string_view text);

// One step of UTF-8 decoding at the start of a non-empty byte string: a well-formed sequence of
// `length` bytes, or an ill-formed one whose `length` is its maximal subpart (Unicode 15, 3.9,
// "U+FFFD Substitution of Maximal Subparts"; the WHATWG Encoding Standard decodes the same way).
struct Utf8Step {
  std::size_t length;
  bool valid;
};
[[nodiscard]] Utf8Step utf8_step(std::string_view bytes) noexcept;

[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;

// The bytes with every ill-formed subpart replaced by U+FFFD; valid UTF-8 comes out unchanged.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

}  // namespace velmora
