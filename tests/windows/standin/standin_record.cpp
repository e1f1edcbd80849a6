// The stand-in engine's record and text helpers.
#include "standin_record.hpp"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace standin {

// Converts text between UTF-8 and UTF-16 in two passes, one to measure and one to fill, and
// appends JSON entries to a file named by the environment.
std::string utf8(const wchar_t* text) {
  if (text == nullptr) return {};
  // The -1 makes the count include the terminator: "abc" gives 4, so the string holds 3.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::wstring utf16(const std::string& text) {
  // An explicit size counts no terminator, so empty text gives 0.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

LPWSTR engine_string(const std::string& text) {
  const std::wstring wide = utf16(text);
  // Sized in bytes with room for the terminator: two units take 6.
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
  std::wcscpy(copy, wide.c_str());
  return copy;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void record(const nlohmann::json& entry) {
  // Opened once, on the first call; later changes to the variable have no effect.
  static FILE* out = [] {
    const std::string path = environment("VELMORA_STANDIN_RECORD");
    return path.empty() ? nullptr : std::fopen(path.c_str(), "ab");
  }();
  if (out == nullptr) return;
  // Invalid UTF-8 is replaced, where the default handler would throw.
  const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(line.data(), 1, line.size(), out);
  // Flushed per entry, so earlier lines survive an abrupt process exit.
  std::fflush(out);
}

}  // namespace standin
