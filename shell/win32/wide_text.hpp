// The engine's CoTaskMem strings, beside the text conversions every Windows part uses.
#pragma once

#include "platform/windows/system_error_text.hpp"
#include "platform/windows/utf_conversion.hpp"

#include <windows.h>

#include <string>
#include <string_view>

namespace velmora {

// Takes a string the engine allocated with CoTaskMemAlloc, frees it, and gives it as UTF-8;
// empty for a null pointer.
[[nodiscard]] std::string take_engine_string(LPWSTR text);

// A copy the engine frees with CoTaskMemFree, as its getters hand strings out; null when no
// memory is left.
[[nodiscard]] LPWSTR engine_string_copy(std::wstring_view text);

}  // namespace velmora
