// A short list of the shell's windows.
#include "shell/gtk/gtk_window_list.hpp"

#include <algorithm>
#include <utility>

namespace velmora {

// Keeps window records in the order added, without checking for a label already present, so find
// returns the earliest match.
void GtkWindowList::add(GtkWindowRecord record) { records_.push_back(std::move(record)); }

void GtkWindowList::remove(GtkWindow* window) {
  std::erase_if(records_, [window](const GtkWindowRecord& r) { return r.window == window; });
}

// The result points into the list itself, so don't keep it across an add or remove.
const GtkWindowRecord* GtkWindowList::find(std::string_view label) const {
  const auto found = std::find_if(records_.begin(), records_.end(),
                                  [label](const GtkWindowRecord& r) { return r.label == label; });
  return found == records_.end() ? nullptr : &*found;
}

}  // namespace velmora
