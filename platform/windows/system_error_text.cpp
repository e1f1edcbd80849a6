// How the program words the system's error codes.
#include "platform/windows/system_error_text.hpp"

#include "platform/windows/utf_conversion.hpp"

#include <cstdio>
#include <string_view>

namespace velmora {

// Words Windows error codes for messages, either as the system's sentence or as plain hexadecimal.
std::string system_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer and stores its address through the cast pointer. Inserts are
  // ignored because no arguments are passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.remove_suffix(1);
  std::string message = text.empty() ? "unknown error" : utf8(text);
  // Freed only after the conversion, since the view points into this buffer.
  LocalFree(buffer);
  return message;
}

std::string hresult_text(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return code;
}

}  // namespace velmora
