// Loading WebView2Loader.dll at run time rather than through the import table: a missing library
// then becomes our own start-up error instead of the system's "DLL not found" dialog.
#include "shell/win32/webview2_loader.hpp"

#include "shell/win32/wide_text.hpp"

#include <windows.h>

namespace velmora {
namespace {

constexpr wchar_t kLoaderName[] = L"WebView2Loader.dll";

std::string system_error(DWORD code) {
  return system_error_text(code) + " (HRESULT " + hresult_text(HRESULT_FROM_WIN32(code)) + ")";
}

}  // namespace

LoaderResult load_webview2_loader() {
  // The application's folder only: never the current directory or PATH, where another program
  // could have put a library of the same name.
  HMODULE loader = LoadLibraryExW(kLoaderName, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  if (loader == nullptr) {
    return "cannot load WebView2Loader.dll from the program's folder: " + system_error(GetLastError());
  }
  auto* entry = GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions");
  if (entry == nullptr) {
    return "WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions: " + system_error(GetLastError());
  }
  // The library stays loaded for the rest of the process, as the engine's objects come from it.
  return reinterpret_cast<CreateEnvironmentFunction>(reinterpret_cast<void (*)()>(entry));
}

}  // namespace velmora
