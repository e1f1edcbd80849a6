// The main window of the program's running start, as a later start finds it.
#include "shell/win32/running_window.hpp"

#include "shell/win32/main_window.hpp"

#include <windows.h>

#include <optional>
#include <string>

namespace velmora {
namespace {

struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file itself rather than its path, which may be written in another case or in short form.
std::optional<FileIdentity> identity_of(const wchar_t* path) {
  const HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(file, &information) != FALSE;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

std::optional<FileIdentity> own_executable() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return std::nullopt;
  path.resize(length);
  return identity_of(path.c_str());
}

std::optional<FileIdentity> executable_of(DWORD process_id) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return std::nullopt;
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  const bool named = QueryFullProcessImageNameW(process, 0, path.data(), &length) != FALSE;
  CloseHandle(process);
  if (!named) return std::nullopt;
  path.resize(length);
  return identity_of(path.c_str());
}

struct Search {
  std::optional<FileIdentity> executable;
  HWND window = nullptr;
  DWORD process_id = 0;
};

BOOL CALLBACK consider(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t type[64] = {};
  if (GetClassNameW(window, type, 64) == 0 || std::wstring_view(type) != kMainWindowClass) return TRUE;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == GetCurrentProcessId() || executable_of(owner) != search->executable) return TRUE;
  search->window = window;
  search->process_id = owner;
  return FALSE;
}

}  // namespace

bool bring_running_window_forward() {
  Search search{own_executable()};
  if (!search.executable) return false;
  EnumWindows(consider, reinterpret_cast<LPARAM>(&search));
  if (search.window == nullptr) return false;
  // This start is the one the user just launched, so it may hand the foreground on: to the
  // window now, and to its process, which may then activate its window itself.
  // https://learn.microsoft.com/en-us/windows/win32/api/winuser/nf-winuser-setforegroundwindow
  AllowSetForegroundWindow(search.process_id);
  // A hidden window is one the running start is still starting (it shows it once its engine is
  // ready) or closing: not ours to show; with the right just handed on, it takes the foreground
  // itself when it shows.
  if (!IsWindowVisible(search.window)) return true;
  // Posted, not sent: a running start that hangs must not hang this one too.
  if (IsIconic(search.window)) ShowWindowAsync(search.window, SW_RESTORE);
  SetForegroundWindow(search.window);
  return true;
}

}  // namespace velmora
