// Base64 (RFC 4648, section 4, with padding): how raw bytes cross a text-only message channel.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The length of the encoding of `size` bytes.
[[nodiscard]] constexpr std::size_t base64_length(std::size_t size) { return (size + 2) / 3 * 4; }

[[nodiscard]] std::string base64_encode(std::string_view bytes);

// The bytes, or nothing when the text is not canonical padded base64 of the standard alphabet
// (a wrong character, a length not a multiple of four, misplaced padding, stray bits in the last
// character): a message that was not made by our transport is refused, not guessed at.
[[nodiscard]] std::optional<std::string> base64_decode(std::string_view text);

}  // namespace velmora
