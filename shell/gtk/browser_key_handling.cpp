// Reading GDK's keys into the portable browser keys, before the engine or the page sees them.
#include "shell/gtk/browser_key_handling.hpp"

#include "shell/policy/browser_keys.hpp"

namespace velmora {
namespace {

BrowserKey browser_key_of(guint keyval) {
  switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_F3:
      return BrowserKey::f3;
    case GDK_KEY_F5:
      return BrowserKey::f5;
    case GDK_KEY_f:
      return BrowserKey::letter_f;
    case GDK_KEY_p:
      return BrowserKey::letter_p;
    case GDK_KEY_r:
      return BrowserKey::letter_r;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return BrowserKey::arrow_left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return BrowserKey::arrow_right;
    case GDK_KEY_Back:
      return BrowserKey::browser_back;
    case GDK_KEY_Forward:
      return BrowserKey::browser_forward;
    default:
      return BrowserKey::other;
  }
}

// Handlers connected here run before the view's own class handler, which hands the key to the
// page: returning TRUE keeps it from both.
// https://docs.gtk.org/gtk3/signal.Widget.key-press-event.html
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  const auto state = static_cast<GdkModifierType>(event->state);
  const KeyModifiers modifiers{(state & GDK_CONTROL_MASK) != 0, (state & GDK_MOD1_MASK) != 0,
                               (state & GDK_SHIFT_MASK) != 0};
  const BrowserKey key = browser_key_of(event->keyval);
  switch (browser_key_action(key, modifiers)) {
    case BrowserKeyAction::page:
      return FALSE;
    case BrowserKeyAction::reload:
      webkit_web_view_reload(WEBKIT_WEB_VIEW(widget));
      return TRUE;
    case BrowserKeyAction::nothing:
      // A key taken here is taken from the page too. Of the keys the program keeps from the engine,
      // only the history moves are the engine's own on this platform (it has no print, find or
      // find-next key), so the page keeps the rest, as it does where the engine's keys are off.
      return key == BrowserKey::arrow_left || key == BrowserKey::arrow_right || key == BrowserKey::browser_back ||
                     key == BrowserKey::browser_forward
                 ? TRUE
                 : FALSE;
  }
  return FALSE;
}

// X11 numbers the mouse's side buttons 8 (Back) and 9 (Forward).
gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer) {
  if (event->button != 8 && event->button != 9) return FALSE;
  const BrowserKey key = event->button == 8 ? BrowserKey::browser_back : BrowserKey::browser_forward;
  return browser_key_action(key, {}) == BrowserKeyAction::nothing ? TRUE : FALSE;
}

}  // namespace

void handle_browser_keys(WebKitWebView* view) {
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_press), nullptr);
}

}  // namespace velmora
