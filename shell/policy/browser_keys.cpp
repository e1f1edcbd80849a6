// The browser's own keys in the program's window.
#include "shell/policy/browser_keys.hpp"

namespace velmora {

// Sorts a key with its modifiers into reload, nothing or page, with page as the answer for
// whatever is not claimed; Shift is not read, so Ctrl+Shift+R reloads like Ctrl+R.
BrowserKeyAction browser_key_action(BrowserKey key, KeyModifiers modifiers) {
  // AltGr can reach programs on Windows as Ctrl and Alt together, so a letter typed with it counts
  // as neither and goes to the page.
  const bool ctrl_only = modifiers.ctrl && !modifiers.alt;
  const bool alt_only = modifiers.alt && !modifiers.ctrl;
  switch (key) {
    case BrowserKey::f5:
      // Ctrl+F5 reloads too, as Alt alone decides here.
      return modifiers.alt ? BrowserKeyAction::page : BrowserKeyAction::reload;
    case BrowserKey::letter_r:
      return ctrl_only ? BrowserKeyAction::reload : BrowserKeyAction::page;
    case BrowserKey::letter_p:
    case BrowserKey::letter_f:
      return ctrl_only ? BrowserKeyAction::nothing : BrowserKeyAction::page;
    case BrowserKey::f3:
      return modifiers.alt ? BrowserKeyAction::page : BrowserKeyAction::nothing;
    case BrowserKey::arrow_left:
    case BrowserKey::arrow_right:
      return alt_only ? BrowserKeyAction::nothing : BrowserKeyAction::page;
    case BrowserKey::browser_back:
    case BrowserKey::browser_forward:
      return BrowserKeyAction::nothing;
    case BrowserKey::other:
      break;
  }
  return BrowserKeyAction::page;
}

}  // namespace velmora
