// UTF-8 and UTF-16 at the edge of the Windows API, and the engine's CoTaskMem strings.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace velmora {

// Invalid UTF-8 becomes U+FFFD, as the engine would show it.
[[nodiscard]] std::wstring utf16(std::string_view text);
[[nodiscard]] std::string utf8(std::wstring_view text);

// Takes a string the engine allocated with CoTaskMemAlloc, frees it, and gives it as UTF-8;
// empty for a null pointer.
[[nodiscard]] std::string take_engine_string(LPWSTR text);

// A copy the engine frees with CoTaskMemFree, as its getters hand strings out; null when no
// memory is left.
[[nodiscard]] LPWSTR engine_string_copy(std::wstring_view text);

// "0x80070002": the form in which Windows documents its error codes.
[[nodiscard]] std::string hresult_text(HRESULT result);

}  // namespace velmora
