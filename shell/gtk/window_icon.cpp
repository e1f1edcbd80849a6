// Wrapping the icon's RGBA rows in a GdkPixbuf.
#include "shell/gtk/window_icon.hpp"

#include <cstddef>

namespace velmora {

GObjectPtr<GdkPixbuf> window_icon_pixbuf(const WindowIcon& icon) {
  const std::size_t stride = std::size_t{icon.width} * 4;
  // gdk-pixbuf gets a bare pointer with no length, so a short buffer has to be caught here: a 32 x
  // 32 icon needs 128 * 32 = 4096 bytes.
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() < stride * icon.height) {
    return nullptr;
  }
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(stride), nullptr, nullptr));
}

}  // namespace velmora
