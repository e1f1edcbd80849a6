// The shell's known folders.
#include "platform/windows/known_folder.hpp"

#include <shlobj.h>

#include <memory>

namespace velmora {
namespace {

struct TaskMemFree {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

}  // namespace

KnownFolder known_folder(REFKNOWNFOLDERID id) {
  // The buffer must be freed even when the call fails:
  // https://learn.microsoft.com/en-us/windows/win32/api/shlobj_core/nf-shlobj_core-shgetknownfolderpath
  wchar_t* raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  const std::unique_ptr<wchar_t, TaskMemFree> path(raw);
  if (FAILED(result) || path == nullptr) return {FAILED(result) ? result : E_FAIL, {}};
  return {result, std::filesystem::path(path.get())};
}

}  // namespace velmora
