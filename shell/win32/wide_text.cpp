// The engine's CoTaskMem strings.
#include "shell/win32/wide_text.hpp"

#include <cstring>

namespace velmora {

std::string take_engine_string(LPWSTR text) {
  if (text == nullptr) return {};
  std::string narrow = utf8(text);
  // Freed only after the conversion has read it; the caller's pointer is dead from here.
  CoTaskMemFree(text);
  return narrow;
}

LPWSTR engine_string_copy(std::wstring_view text) {
  // A view need not end in a terminator, so room for one is added: "abc" takes 8 bytes.
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

}  // namespace velmora
