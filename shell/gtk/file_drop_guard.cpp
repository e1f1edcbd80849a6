// Claiming address drops from other programs in the web view's drag-and-drop signals.
#include "shell/gtk/file_drop_guard.hpp"

namespace velmora {
namespace {

// A drag from within this program has a source widget; one from elsewhere does not.
bool carries_outside_addresses(GdkDragContext* drag) {
  if (gtk_drag_get_source_widget(drag) != nullptr) {
    return false;
  }
  const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* target = gdk_drag_context_list_targets(drag); target != nullptr;
       target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) {
      return true;
    }
  }
  return false;
}

// Returning TRUE stops the emission before the web view's own handler runs.
// https://docs.gtk.org/gtk3/signal.Widget.drag-motion.html
gboolean on_drag_motion(GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer) {
  if (!carries_outside_addresses(drag)) {
    return FALSE;
  }
  gdk_drag_status(drag, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer) {
  if (!carries_outside_addresses(drag)) {
    return FALSE;
  }
  gtk_drag_finish(drag, TRUE, FALSE, time);
  return TRUE;
}

}  // namespace

void take_address_drops(WebKitWebView* view) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
}

}  // namespace velmora
