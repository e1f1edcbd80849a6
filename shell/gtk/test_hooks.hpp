// What the end-to-end build adds so that its tests can watch the window's pages and stand in for
// the desktop; the shipped program's versions do nothing.
#pragma once

#include <webkit2/webkit2.h>

namespace velmora {

// Writes one line to standard error for each page `view` finishes loading: "e2e-page " and a
// JSON record of its address, its text and where its first button is; and one for each
// navigation it starts: "e2e-navigation ", 1 when a user's gesture started it (else 0), the address.
void watch_pages_for_tests(WebKitWebView* view);

// The web processes' memory ceiling, in MiB, and how often the engine looks at it, in seconds.
struct MemoryCeiling {
  unsigned limit_mib = 0;
  double poll_seconds = 0;
};

// The shipped program's ceiling is `shipped`. The end-to-end build takes a small one from
// VELMORA_E2E_MEMORY_CEILING ("MiB:seconds"), so a test can see a leaking page ended.
[[nodiscard]] MemoryCeiling memory_ceiling_for_tests(MemoryCeiling shipped);

// On SIGUSR2 the desktop's network monitor reports the network back, as it does when a cable is
// plugged in again. (The engine's JavaScript runtime takes SIGUSR1 for itself.)
void listen_for_test_signals();

}  // namespace velmora
