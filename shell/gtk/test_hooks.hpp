// What the end-to-end build adds so that its tests can watch the window's pages and stand in for
// the desktop; the shipped program's versions do nothing.
#pragma once

#include <webkit2/webkit2.h>

namespace velmora {

// Writes one line to standard error for each page `view` finishes loading: "e2e-page " and a
// JSON record of its address, its text and where its first button is; and one for each
// navigation it starts: "e2e-navigation ", 1 when a user's gesture started it (else 0), the address.
void watch_pages_for_tests(WebKitWebView* view);

// On SIGUSR2 the desktop's network monitor reports the network back, as it does when a cable is
// plugged in again. (The engine's JavaScript runtime takes SIGUSR1 for itself.)
void listen_for_test_signals();

}  // namespace velmora
