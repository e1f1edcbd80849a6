// The start of a text a page may have made as long as it liked, for quoting in a failure text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// The whole text when it has at most `max_bytes`; otherwise its first bytes up to a whole UTF-8
// character, then "…", the two together within `max_bytes` (nothing when "…" alone exceeds it).
[[nodiscard]] std::string text_excerpt(std::string_view text, std::size_t max_bytes);

}  // namespace velmora
