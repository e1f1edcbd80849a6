// Z85, the ZeroMQ Base-85 encoding: each four bytes, read big-endian, become five characters.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Nothing when the length is not a multiple of four.
[[nodiscard]] std::optional<std::string> z85_encode(std::span<const std::byte> bytes);

// Nothing when the length is not a multiple of five or a character is outside the alphabet.
[[nodiscard]] std::optional<std::vector<std::byte>> z85_decode(std::string_view text);

}  // namespace velmora
