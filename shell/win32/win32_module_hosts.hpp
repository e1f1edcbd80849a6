// This backend's side of the standard modules: their hosts, and the windows they act on.
#pragma once

#include "modules/event/file_drop_events.hpp"
#include "modules/standard_modules.hpp"
#include "shell/win32/win32_window_list.hpp"

#include "WebView2.h"

#include <memory>
#include <string_view>

namespace velmora {

struct Win32ModuleHosts {
  std::shared_ptr<Win32WindowList> windows;
  std::shared_ptr<FileDropEvents> drops;
  StandardModuleHosts standard;
};

[[nodiscard]] Win32ModuleHosts make_win32_module_hosts();

// Makes a new window known to the modules, until forget_window.
void track_window(const Win32ModuleHosts& hosts, Win32WindowRecord record);

// The engine has made the web view of the window `label`: events go to its pages from now on, each
// to the document `documents` shows, and a new document in it starts with no event listeners.
// Fails as the engine's subscription does.
[[nodiscard]] HRESULT track_web_view(const Win32ModuleHosts& hosts, std::string_view label, ICoreWebView2* view,
                                     std::shared_ptr<DocumentDeliveries> documents);

// The window `label` is being destroyed: its pages' listeners and the record go.
void forget_window(const Win32ModuleHosts& hosts, std::string_view label);

}  // namespace velmora
