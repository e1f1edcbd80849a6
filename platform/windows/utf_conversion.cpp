// Text conversions at the edge of the Windows API.
#include "platform/windows/utf_conversion.hpp"

#include <windows.h>

namespace velmora {
namespace {

// Converts between UTF-8 and UTF-16 in two passes, the first measuring the result and the second
// filling a string of that length. The flags decide whether invalid UTF-8 is replaced or refused.
std::optional<std::wstring> to_utf16(std::string_view text, DWORD flags) {
  // Empty text is answered here because the system call treats a length of 0 as an error, which
  // would look like invalid text.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, flags, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

std::wstring utf16(std::string_view text) { return to_utf16(text, 0).value_or(std::wstring()); }

std::optional<std::wstring> exact_utf16(std::string_view text) { return to_utf16(text, MB_ERR_INVALID_CHARS); }

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  // A failed measurement gives an empty string.
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace velmora
