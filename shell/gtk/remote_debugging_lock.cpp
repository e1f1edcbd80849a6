// Removing the engine's inspector variables before the engine reads them.
#include "shell/gtk/remote_debugging_lock.hpp"

#include <glib.h>

#include <initializer_list>

namespace velmora {

void lock_remote_debugging() {
  if constexpr (VELMORA_DEBUG_BUILD) return;
  // The web processes inherit the environment too, so the variables go for all of them.
  for (const char* name : {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER"}) g_unsetenv(name);
}

}  // namespace velmora
