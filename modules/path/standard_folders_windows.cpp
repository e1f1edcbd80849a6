// The standard folders on Windows: the known folders of the shell, and the temporary folder.
// https://learn.microsoft.com/en-us/windows/win32/shell/knownfolderid
#include "modules/path/standard_folders.hpp"

#include "platform/windows/known_folder.hpp"

#include <windows.h>

#include <filesystem>
#include <vector>

namespace velmora {
namespace {

// Finds the Windows folders behind StandardFolder and hands them to the path module as UTF-8 text.
// host_path_platform() bundles the windows path style with two callbacks. A folder request goes
// through find_folder() to shell_folder() or temp_folder(), and both convert the wide path with
// utf8_of(). A folder that cannot be found comes back as nullopt, which PathModule turns into a
// command failure.
std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::optional<std::string> shell_folder(REFKNOWNFOLDERID id) {
  const KnownFolder found = known_folder(id);
  if (found.path.empty()) return std::nullopt;
  return utf8_of(found.path);
}

// Asks for the temporary folder and drops its final backslash, except at a drive root: "C:\Temp\"
// becomes "C:\Temp", but the three characters of "C:\" stay, since "C:" alone means the current
// directory on that drive.
std::optional<std::string> temp_folder() {
  // https://learn.microsoft.com/en-us/windows/win32/api/fileapi/nf-fileapi-gettemppathw
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  // Zero means the call failed; when the buffer is too small the call returns the size it needs
  // instead, and the buffer holds no usable path.
  if (length == 0 || length >= buffer.size()) return std::nullopt;
  std::wstring path(buffer.data(), length);
  // The API ends the path with a backslash; the module's other folders have none.
  if (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return utf8_of(path);
}

std::optional<std::string> find_folder(StandardFolder folder) {
  switch (folder) {
    case StandardFolder::audio: return shell_folder(FOLDERID_Music);
    // Same folder as local_data, so "app_cache" and "app_local_data" resolve to one path: emptying
    // the one empties the other. config and data share the roaming folder likewise.
    case StandardFolder::cache: return shell_folder(FOLDERID_LocalAppData);
    case StandardFolder::config: return shell_folder(FOLDERID_RoamingAppData);
    case StandardFolder::data: return shell_folder(FOLDERID_RoamingAppData);
    case StandardFolder::local_data: return shell_folder(FOLDERID_LocalAppData);
    case StandardFolder::desktop: return shell_folder(FOLDERID_Desktop);
    case StandardFolder::document: return shell_folder(FOLDERID_Documents);
    case StandardFolder::download: return shell_folder(FOLDERID_Downloads);
    case StandardFolder::font: return shell_folder(FOLDERID_Fonts);
    case StandardFolder::home: return shell_folder(FOLDERID_Profile);
    case StandardFolder::picture: return shell_folder(FOLDERID_Pictures);
    case StandardFolder::public_share: return shell_folder(FOLDERID_Public);
    case StandardFolder::runtime: return std::nullopt;  // Windows has no such folder
    case StandardFolder::template_files: return shell_folder(FOLDERID_Templates);
    case StandardFolder::video: return shell_folder(FOLDERID_Videos);
    case StandardFolder::temp: return temp_folder();
  }
  return std::nullopt;
}

std::string current_directory() {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  // resolve_paths() needs a drive and a root to start from, so a failed lookup still gives one:
  // "a" then resolves to "C:\a".
  return error ? std::string("C:\\") : utf8_of(directory);
}

}  // namespace

PathPlatform host_path_platform() { return {PathStyle::windows, find_folder, current_directory}; }

}  // namespace velmora
