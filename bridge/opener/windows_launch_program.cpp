// Resolves a launch program's name to its .exe: App Paths registration, then the absolute folders
// of the search path.
#include "bridge/opener/windows_launch_program.hpp"

#include <windows.h>

#include <array>
#include <cwctype>
#include <string_view>
#include <vector>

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

// A folder of PATH as the search takes it: absolute only. "." and relative entries would make the
// current folder, which a download or a shared folder may have set, decide what runs.
bool is_absolute_folder(std::wstring_view folder) {
  const bool drive = folder.size() >= 3 && std::iswalpha(folder[0]) && folder[1] == L':' &&
                     (folder[2] == L'\\' || folder[2] == L'/');
  const bool unc = folder.size() >= 3 && folder[0] == L'\\' && folder[1] == L'\\';
  return drive || unc;
}

std::vector<std::wstring> search_folders() {
  std::wstring path(32767, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
  std::vector<std::wstring> folders;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
    if (is_absolute_folder(folder)) folders.push_back(std::move(folder));
    start = end + 1;
  }
  return folders;
}

// SearchPathW appends ".exe" only to a name without an extension, so "a.cmd" stays "a.cmd" and
// the check on the result refuses it. It is given one folder at a time: with no folder it would
// look in the current folder and the program's own too.
// https://learn.microsoft.com/en-us/windows/win32/api/processenv/nf-processenv-searchpathw
std::optional<std::wstring> found_in(const std::wstring& folder, const std::wstring& name) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        SearchPathW(folder.c_str(), name.c_str(), L".exe", static_cast<DWORD>(path.size()), path.data(), nullptr);
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);  // the length needed, terminating NUL included
  }
  return std::nullopt;
}

std::optional<std::wstring> searched_path(const std::wstring& name) {
  for (const std::wstring& folder : search_folders()) {
    if (auto path = found_in(folder, name)) return path;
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
