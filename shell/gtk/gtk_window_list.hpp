// The shell's open windows by label, for the modules' hosts to find them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// What GTK cannot say about a window itself: the configuration's wishes for its buttons.
struct GtkWindowRecord {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;  // the web view's label is the window's label
  bool maximizable = true;
  bool minimizable = true;
};

// Main thread only. A window leaves the list when it is destroyed.
class GtkWindowList {
 public:
  void add(GtkWindowRecord record);
  void remove(GtkWindow* window);

  [[nodiscard]] const GtkWindowRecord* find(std::string_view label) const;

 private:
  std::vector<GtkWindowRecord> records_;
};

}  // namespace velmora
