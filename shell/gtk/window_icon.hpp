// The default window icon as the pixbuf GTK wants, over the program's constant pixel bytes.
#pragma once

#include "resources/window_icon.hpp"
#include "shell/gtk/glib_ptr.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace velmora {

// Nothing is copied: the pixbuf reads the constant bytes, which live for the whole run. Null for
// an icon without pixels.
[[nodiscard]] GObjectPtr<GdkPixbuf> window_icon_pixbuf(const WindowIcon& icon);

}  // namespace velmora
