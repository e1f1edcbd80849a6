// Resolving and creating the web view's data folder under the local application-data folder.
#include "shell/win32/data_folder.hpp"

#include "platform/windows/known_folder.hpp"
#include "shell/win32/wide_text.hpp"

#include <windows.h>

#include <system_error>

namespace velmora {
namespace {

// Goes through UTF-8 because path.string() on Windows converts to the narrow code page, which can
// fail on a user's folder name.
std::string text_of(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return {utf8.begin(), utf8.end()};
}

}  // namespace

DataFolderResult resolve_data_folder(std::string_view identifier) {
  const KnownFolder base = known_folder(FOLDERID_LocalAppData);
  if (base.path.empty()) {
    return "cannot find the local application-data folder (HRESULT " + hresult_text(base.result) + ")";
  }

  // The char8_t string makes the path decode the identifier as UTF-8, not in the narrow code page.
  const std::filesystem::path folder =
      base.path / std::filesystem::path(std::u8string(identifier.begin(), identifier.end()));
  std::error_code error;
  // Returns false for a folder that already exists, as on later runs, so only the error code tells
  // failure.
  std::filesystem::create_directories(folder, error);
  if (error) return "cannot create the data folder " + text_of(folder) + ": " + error.message();
  return folder;
}

}  // namespace velmora
