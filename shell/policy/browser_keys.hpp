// The browser's own keys in the program's window, one set on every platform: reload stays, the
// rest of a browser's keys (history, printing, finding) do nothing.
#pragma once

namespace velmora {

// The keys a browser gives a meaning of its own, as a backend reads them from its toolkit.
enum class BrowserKey {
  f3,            // find next
  f5,            // reload
  letter_f,      // with Ctrl: find
  letter_p,      // with Ctrl: print
  letter_r,      // with Ctrl: reload
  arrow_left,    // with Alt: back
  arrow_right,   // with Alt: forward
  browser_back,     // the keyboard's own Back key, or the mouse's Back button
  browser_forward,  // the keyboard's own Forward key, or the mouse's Forward button
  other,
};

struct KeyModifiers {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
};

enum class BrowserKeyAction {
  page,    // the page gets the key as any other
  reload,  // the window loads its page again, the page does not see the key
  nothing, // swallowed: a listener's window has no history, no print dialog and no find bar
};

// F5 and Ctrl+R reload (with Shift too); Back and Forward, in any form, and Ctrl+P, Ctrl+F and F3
// do nothing: going back would land on the engine's error entry after an offline episode, or on
// the program's own pages. Everything else belongs to the page.
[[nodiscard]] BrowserKeyAction browser_key_action(BrowserKey key, KeyModifiers modifiers);

}  // namespace velmora
