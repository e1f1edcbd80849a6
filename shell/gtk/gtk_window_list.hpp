// The shell's open windows by label, for the modules' hosts to find them.
#pragma once

#include "shell/policy/window_records.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace velmora {

// What GTK cannot say about a window itself: the configuration's wishes for its buttons.
struct GtkWindowRecord {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;  // the web view's label is the window's label
  bool maximizable = true;
  bool minimizable = true;
};

// A window leaves the list when it is destroyed.
using GtkWindowList = WindowRecords<GtkWindowRecord>;

}  // namespace velmora
