// UTF-8 and UTF-16 at the edge of the Windows API.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Invalid UTF-8 becomes U+FFFD, as the engine would show it.
[[nodiscard]] std::wstring utf16(std::string_view text);

// Nothing, with GetLastError set, for text that is not valid UTF-8: for what the system must get
// exactly as it was checked (an address to open), never a repaired copy.
[[nodiscard]] std::optional<std::wstring> exact_utf16(std::string_view text);

[[nodiscard]] std::string utf8(std::wstring_view text);

}  // namespace velmora
