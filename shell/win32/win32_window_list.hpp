// The shell's open windows by label, for the modules' hosts to find them.
#pragma once

#include "bridge/transport/document_deliveries.hpp"
#include "shell/policy/window_records.hpp"

#include "WebView2.h"

#include <windows.h>
#include <wrl/client.h>

#include <memory>
#include <string>

namespace velmora {

// What the window itself cannot say: the configuration's wishes for its buttons, and the engine's
// view of its web view, whose label is the window's.
struct Win32WindowRecord {
  std::string label;
  HWND window = nullptr;
  Microsoft::WRL::ComPtr<ICoreWebView2> view;  // null until the engine has made it
  bool maximizable = true;
  bool minimizable = true;
  // The view's documents, which events reach only while their listener's document is shown; null
  // with the view.
  std::shared_ptr<DocumentDeliveries> documents = nullptr;
};

// A window leaves the list when it is destroyed; the list holds its view until then.
using Win32WindowList = WindowRecords<Win32WindowRecord>;

}  // namespace velmora
