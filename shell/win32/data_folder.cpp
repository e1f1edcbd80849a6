// Resolving and creating the web view's data folder under the local application-data folder.
#include "shell/win32/data_folder.hpp"

#include "shell/win32/wide_text.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <system_error>

namespace velmora {
namespace {

struct TaskMemFree {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

std::string text_of(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return {utf8.begin(), utf8.end()};
}

}  // namespace

DataFolderResult resolve_data_folder(std::string_view identifier) {
  // The buffer must be freed even when the call fails:
  // https://learn.microsoft.com/en-us/windows/win32/api/shlobj_core/nf-shlobj_core-shgetknownfolderpath
  wchar_t* raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &raw);
  const std::unique_ptr<wchar_t, TaskMemFree> base(raw);
  if (FAILED(result)) {
    return "cannot find the local application-data folder (HRESULT " + hresult_text(result) + ")";
  }

  const std::filesystem::path folder =
      std::filesystem::path(base.get()) / std::filesystem::path(std::u8string(identifier.begin(), identifier.end()));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "cannot create the data folder " + text_of(folder) + ": " + error.message();
  return folder;
}

}  // namespace velmora
