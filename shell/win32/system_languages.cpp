// The user's languages on Windows: the preferred UI languages of the user's settings.
#include "shell/system_languages.hpp"

#include "platform/windows/utf_conversion.hpp"

#include <windows.h>

namespace velmora {

// https://learn.microsoft.com/windows/win32/api/winnls/nf-winnls-getuserpreferreduilanguages:
// names such as "ru-RU", each ended by a null character, the list by a second one. Empty when
// the system cannot say, which chooses English.
std::vector<std::string> system_languages() {
  ULONG count = 0;
  ULONG size = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return {};
  std::wstring names(size, L'\0');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return {};
  std::vector<std::string> languages;
  for (std::size_t start = 0; start < names.size() && names[start] != L'\0';) {
    const std::size_t end = names.find(L'\0', start);
    languages.push_back(utf8(std::wstring_view(names).substr(start, end - start)));
    start = end == std::wstring::npos ? names.size() : end + 1;
  }
  return languages;
}

}  // namespace velmora
