// The standard folders on Windows: the known folders of the shell, and the temporary folder.
// https://learn.microsoft.com/en-us/windows/win32/shell/knownfolderid
#include "shell/modules/path/standard_folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace velmora {
namespace {

// Looks up Windows folders and hands them out as UTF-8 text through the PathPlatform built at the
// end. find_folder picks the lookup for a folder; known_folder and temp_folder make the system
// calls and give nullopt when these fail. The struct here lets a unique_ptr release the shell's
// buffer with CoTaskMemFree, as that buffer requires.
struct TaskMemFree {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

std::string utf8_of(const std::filesystem::path& path) {
  // u8string gives UTF-8 whatever the system code page is, but in char8_t, so the units are copied
  // into a plain string.
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::optional<std::string> known_folder(REFKNOWNFOLDERID id) {
  // The buffer must be freed even when the call fails:
  // https://learn.microsoft.com/en-us/windows/win32/api/shlobj_core/nf-shlobj_core-shgetknownfolderpath
  wchar_t* raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  // Takes ownership before the result is checked, so the early return below frees the buffer too.
  const std::unique_ptr<wchar_t, TaskMemFree> path(raw);
  if (FAILED(result) || path == nullptr) return std::nullopt;
  return utf8_of(path.get());
}

std::optional<std::string> temp_folder() {
  // https://learn.microsoft.com/en-us/windows/win32/api/fileapi/nf-fileapi-gettemppathw
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  // Zero means failure; when the buffer is too small the call returns the size it needs, and there
  // is no path to read.
  if (length == 0 || length >= buffer.size()) return std::nullopt;
  std::wstring path(buffer.data(), length);
  // The API ends the path with a backslash; the module's other folders have none.
  if (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return utf8_of(path);
}

std::optional<std::string> find_folder(StandardFolder folder) {
  switch (folder) {
    case StandardFolder::audio: return known_folder(FOLDERID_Music);
    // cache and local_data share the local folder, config and data the roaming one, so different
    // kinds can give the same path.
    case StandardFolder::cache: return known_folder(FOLDERID_LocalAppData);
    case StandardFolder::config: return known_folder(FOLDERID_RoamingAppData);
    case StandardFolder::data: return known_folder(FOLDERID_RoamingAppData);
    case StandardFolder::local_data: return known_folder(FOLDERID_LocalAppData);
    case StandardFolder::desktop: return known_folder(FOLDERID_Desktop);
    case StandardFolder::document: return known_folder(FOLDERID_Documents);
    case StandardFolder::download: return known_folder(FOLDERID_Downloads);
    case StandardFolder::font: return known_folder(FOLDERID_Fonts);
    case StandardFolder::home: return known_folder(FOLDERID_Profile);
    case StandardFolder::picture: return known_folder(FOLDERID_Pictures);
    case StandardFolder::public_share: return known_folder(FOLDERID_Public);
    case StandardFolder::runtime: return std::nullopt;  // Windows has no such folder
    case StandardFolder::template_files: return known_folder(FOLDERID_Templates);
    case StandardFolder::video: return known_folder(FOLDERID_Videos);
    case StandardFolder::temp: return temp_folder();
  }
  return std::nullopt;
}

std::string current_directory() {
  std::error_code error;
  // The error_code overload reports a failure without throwing, and the drive root then stands in.
  const std::filesystem::path directory = std::filesystem::current_path(error);
  return error ? std::string("C:\\") : utf8_of(directory);
}

}  // namespace

PathPlatform host_path_platform() { return {PathStyle::windows, find_folder, current_directory}; }

}  // namespace velmora
