// One set of browser keys on every platform: reload stays, history, print and find do nothing.
#include "shell/policy/browser_keys.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Runs a table of key and modifier combinations through browser_key_action and compares the action
// for each: reload, nothing, or leaving the key to the page. The modifiers matter as much as the
// key, so several keys appear more than once, with and without Ctrl or Alt. Each row is
// independent, and a failure prints the row's name.
TEST(BrowserKeys, ReloadStaysAndHistoryPrintAndFindDoNothing) {
  const KeyModifiers none{};
  // The three flags are Ctrl, Alt and Shift, in that order.
  const KeyModifiers ctrl{true, false, false};
  const KeyModifiers alt{false, true, false};
  const KeyModifiers ctrl_shift{true, false, true};
  // Windows reports AltGr as Ctrl and Alt together, so a rule that looked at Ctrl alone would turn
  // a typed character into a reload.
  const KeyModifiers ctrl_alt{true, true, false};
  const struct {
    const char* name;
    BrowserKey key;
    KeyModifiers modifiers;
    BrowserKeyAction expected;
  } kCases[] = {
      {"F5", BrowserKey::f5, none, BrowserKeyAction::reload},
      {"Ctrl+F5", BrowserKey::f5, ctrl, BrowserKeyAction::reload},
      {"Alt+F5 is the page's", BrowserKey::f5, alt, BrowserKeyAction::page},
      {"Ctrl+R", BrowserKey::letter_r, ctrl, BrowserKeyAction::reload},
      {"Ctrl+Shift+R", BrowserKey::letter_r, ctrl_shift, BrowserKeyAction::reload},
      {"R alone is typing", BrowserKey::letter_r, none, BrowserKeyAction::page},
      {"Ctrl+Alt+R (AltGr on some layouts) is typing", BrowserKey::letter_r, ctrl_alt, BrowserKeyAction::page},
      {"Ctrl+P", BrowserKey::letter_p, ctrl, BrowserKeyAction::nothing},
      {"Ctrl+F", BrowserKey::letter_f, ctrl, BrowserKeyAction::nothing},
      {"F3", BrowserKey::f3, none, BrowserKeyAction::nothing},
      {"Alt+Left", BrowserKey::arrow_left, alt, BrowserKeyAction::nothing},
      {"Alt+Right", BrowserKey::arrow_right, alt, BrowserKeyAction::nothing},
      {"Left alone moves the caret", BrowserKey::arrow_left, none, BrowserKeyAction::page},
      {"Ctrl+Left moves by words", BrowserKey::arrow_left, ctrl, BrowserKeyAction::page},
      {"the mouse's Back button", BrowserKey::browser_back, none, BrowserKeyAction::nothing},
      {"the keyboard's Forward key", BrowserKey::browser_forward, none, BrowserKeyAction::nothing},
      {"any other key", BrowserKey::other, ctrl, BrowserKeyAction::page},
  };
  // The rows pin both sides of a rule: Alt+Left does nothing, while Left alone and Ctrl+Left stay
  // with the page for moving the caret.
  for (const auto& each : kCases) {
    EXPECT_EQ(browser_key_action(each.key, each.modifiers), each.expected) << each.name;
  }
}

}  // namespace
}  // namespace velmora
