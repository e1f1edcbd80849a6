// Resolves a launch program's name to its .exe: App Paths registration, then the search path.
#include "bridge/opener/windows_launch_program.hpp"

#include <windows.h>

#include <array>
#include <cwctype>

namespace velmora {
namespace {

bool is_existing_exe(const std::wstring& path) {
  if (path.size() < 4) return false;
  std::wstring extension = path.substr(path.size() - 4);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return extension == L".exe" && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The key's default value; some installers quote the path. RRF_RT_REG_SZ takes REG_EXPAND_SZ
// too, expanded, while asking for REG_EXPAND_SZ itself would fail without RRF_NOEXPAND.
// https://learn.microsoft.com/en-us/windows/win32/shell/app-registration
// https://learn.microsoft.com/en-us/windows/win32/api/winreg/nf-winreg-reggetvaluew
std::optional<std::wstring> registered_path(HKEY root, const std::wstring& key) {
  DWORD size = 0;
  constexpr DWORD kTypes = RRF_RT_REG_SZ;
  if (RegGetValueW(root, key.c_str(), nullptr, kTypes, nullptr, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::wstring path(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(path.size() * sizeof(wchar_t));
  if (RegGetValueW(root, key.c_str(), nullptr, kTypes, nullptr, path.data(), &size) != ERROR_SUCCESS) return std::nullopt;
  path.resize(size / sizeof(wchar_t));
  while (!path.empty() && path.back() == L'\0') path.pop_back();
  if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
  return path;
}

// SearchPathW appends ".exe" only to a name without an extension, so "a.cmd" stays "a.cmd" and
// the check on the result refuses it.
// https://learn.microsoft.com/en-us/windows/win32/api/processenv/nf-processenv-searchpathw
std::optional<std::wstring> searched_path(const std::wstring& name) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = SearchPathW(nullptr, name.c_str(), L".exe", static_cast<DWORD>(path.size()), path.data(), nullptr);
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);  // the length needed, terminating NUL included
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::wstring> resolve_launch_program(std::wstring_view name) {
  // A name with a path or a NUL would make the App Paths key or the search mean something else.
  if (name.empty() || name.find_first_of(L"\\/:") != std::wstring_view::npos || name.find(L'\0') != std::wstring_view::npos) {
    return std::nullopt;
  }
  const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + std::wstring(name) + L".exe";
  for (const HKEY root : std::array{HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    // A registration decides, as it would for the shell: one that names no .exe is refused.
    if (const auto path = registered_path(root, key)) return is_existing_exe(*path) ? path : std::nullopt;
  }
  const auto path = searched_path(std::wstring(name));
  return path && is_existing_exe(*path) ? path : std::nullopt;
}

}  // namespace velmora
