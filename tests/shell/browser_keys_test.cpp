// One set of browser keys on every platform: reload stays, history, print and find do nothing.
#include "shell/common/browser_keys.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using A = BrowserKeyAction;
using K = BrowserKey;

TEST(BrowserKeys, ReloadStaysAndHistoryPrintAndFindDoNothing) {
  const KeyModifiers none{};
  const KeyModifiers ctrl{true, false, false};
  const KeyModifiers alt{false, true, false};
  const KeyModifiers ctrl_shift{true, false, true};
  const KeyModifiers ctrl_alt{true, true, false};
  const struct {
    const char* name;
    K key;
    KeyModifiers modifiers;
    A expected;
  } kCases[] = {
      {"F5", K::f5, none, A::reload},
      {"Ctrl+F5", K::f5, ctrl, A::reload},
      {"Alt+F5 is the page's", K::f5, alt, A::page},
      {"Ctrl+R", K::letter_r, ctrl, A::reload},
      {"Ctrl+Shift+R", K::letter_r, ctrl_shift, A::reload},
      {"R alone is typing", K::letter_r, none, A::page},
      {"Ctrl+Alt+R (AltGr on some layouts) is typing", K::letter_r, ctrl_alt, A::page},
      {"Ctrl+P", K::letter_p, ctrl, A::nothing},
      {"Ctrl+F", K::letter_f, ctrl, A::nothing},
      {"F3", K::f3, none, A::nothing},
      {"Alt+Left", K::arrow_left, alt, A::nothing},
      {"Alt+Right", K::arrow_right, alt, A::nothing},
      {"Left alone moves the caret", K::arrow_left, none, A::page},
      {"Ctrl+Left moves by words", K::arrow_left, ctrl, A::page},
      {"the mouse's Back button", K::browser_back, none, A::nothing},
      {"the keyboard's Forward key", K::browser_forward, none, A::nothing},
      {"any other key", K::other, ctrl, A::page},
  };
  for (const auto& each : kCases) {
    EXPECT_EQ(browser_key_action(each.key, each.modifiers), each.expected) << each.name;
  }
}

}  // namespace
}  // namespace velmora
