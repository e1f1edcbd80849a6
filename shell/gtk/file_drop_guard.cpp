// Claiming address drops from other programs in the web view's drag-and-drop signals, and asking
// for the dragged addresses so the page can be told which files they are.
// https://docs.gtk.org/gtk3/drag-and-drop.html
#include "shell/gtk/file_drop_guard.hpp"

#include "shell/gtk/glib_ptr.hpp"

#include <utility>
#include <vector>

namespace velmora {
namespace {

// One drag at a time can be over a web view.
struct DropState {
  std::string window_label;
  std::shared_ptr<FileDropEvents> events;
  enum class Asked { nothing, for_enter, for_drop } asked = Asked::nothing;
  bool entered = false;
  bool dropping = false;
  PhysicalPosition position;
};

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag from within this program has a source widget; one from elsewhere does not.
bool carries_outside_addresses(GdkDragContext* drag) {
  if (gtk_drag_get_source_widget(drag) != nullptr) {
    return false;
  }
  const GdkAtom uri_list = uri_list_atom();
  for (GList* target = gdk_drag_context_list_targets(drag); target != nullptr; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) {
      return true;
    }
  }
  return false;
}

PhysicalPosition physical_position(GtkWidget* widget, gint x, gint y) {
  const int scale = gtk_widget_get_scale_factor(widget);
  return {x * scale, y * scale};
}

// Local files only: a dragged web link names no file a page could be handed.
std::vector<std::string> file_paths(GtkSelectionData* selection) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(selection);
  if (uris == nullptr) return paths;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    if (const GCharPtr path{g_filename_from_uri(*uri, nullptr, nullptr)}) paths.emplace_back(path.get());
  }
  g_strfreev(uris);
  return paths;
}

void reset(DropState& state) {
  state.asked = DropState::Asked::nothing;
  state.entered = false;
  state.dropping = false;
}

// Returning TRUE stops the emission before the web view's own handler runs.
// https://docs.gtk.org/gtk3/signal.Widget.drag-motion.html
gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer data) {
  if (!carries_outside_addresses(drag)) {
    return FALSE;
  }
  auto& state = *static_cast<DropState*>(data);
  state.position = physical_position(widget, x, y);
  if (state.entered) {
    state.events->over(state.window_label, state.position);
  } else if (state.asked == DropState::Asked::nothing) {
    // The addresses come later, in drag-data-received; "enter" waits for them.
    state.asked = DropState::Asked::for_enter;
    gtk_drag_get_data(widget, drag, uri_list_atom(), time);
  }
  gdk_drag_status(drag, GDK_ACTION_COPY, time);
  return TRUE;
}

// GTK sends "drag-leave" before "drag-drop" too; only a leave that no drop follows in the same
// turn of the loop is the user taking the files away.
constexpr const char* kStateKey = "velmora-drop-state";

DropState* state_of(gpointer view) { return static_cast<DropState*>(g_object_get_data(G_OBJECT(view), kStateKey)); }

// `view` carries a reference for the idle call, so the state is still there when it runs.
gboolean announce_leave(gpointer view) {
  auto& state = *state_of(view);
  if (!state.dropping && state.entered) {
    state.events->leave(state.window_label);
    reset(state);
  } else if (!state.dropping) {
    reset(state);
  }
  return G_SOURCE_REMOVE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* drag, guint, gpointer) {
  if (!carries_outside_addresses(drag)) {
    return;
  }
  g_signal_stop_emission_by_name(widget, "drag-leave");
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, announce_leave, g_object_ref(widget), g_object_unref);
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer data) {
  if (!carries_outside_addresses(drag)) {
    return FALSE;
  }
  auto& state = *static_cast<DropState*>(data);
  state.dropping = true;
  state.position = physical_position(widget, x, y);
  state.asked = DropState::Asked::for_drop;
  gtk_drag_get_data(widget, drag, uri_list_atom(), time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* drag, gint, gint, GtkSelectionData* selection, guint,
                           guint time, gpointer data) {
  if (!carries_outside_addresses(drag)) {
    return;
  }
  // The engine never sees the addresses of a drag it was kept out of.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  auto& state = *static_cast<DropState*>(data);
  if (state.asked == DropState::Asked::nothing) {
    return;
  }
  const std::vector<std::string> paths = file_paths(selection);
  if (state.asked == DropState::Asked::for_enter) {
    state.asked = DropState::Asked::nothing;
    state.entered = true;
    state.events->enter(state.window_label, paths, state.position);
    return;
  }
  // The drop is taken (never moved, never opened by the engine) whatever it carried.
  gtk_drag_finish(drag, TRUE, FALSE, time);
  state.events->drop(state.window_label, paths, state.position);
  reset(state);
}

}  // namespace

void take_address_drops(WebKitWebView* view, std::string window_label, std::shared_ptr<FileDropEvents> events) {
  auto* state = new DropState;
  state->window_label = std::move(window_label);
  state->events = std::move(events);
  // The state lives as long as the view; the data key keeps it on the object.
  g_object_set_data_full(G_OBJECT(view), kStateKey, state,
                         +[](gpointer data) { delete static_cast<DropState*>(data); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), state);
}

}  // namespace velmora
