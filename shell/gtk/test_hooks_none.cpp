// The shipped program: nothing watches its pages and no signal stands in for the desktop.
#include "shell/gtk/test_hooks.hpp"

namespace velmora {

void watch_pages_for_tests(WebKitWebView*) {}

void listen_for_test_signals() {}

MemoryCeiling memory_ceiling_for_tests(MemoryCeiling shipped) { return shipped; }

}  // namespace velmora
