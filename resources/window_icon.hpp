// The default window icon: the decoded pixels of the icon file's first image, compiled in.
#pragma once

#include <cstdint>
#include <span>

namespace velmora {

// Rows run from the top down, four bytes a pixel (red, green, blue, alpha), alpha not
// premultiplied. The bytes are constant data of the program: the span stays valid for the
// whole run and nothing copies them.
struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width;
  std::uint32_t height;
};

// Defined in a source generated at build time from icons/icon.ico by tools/embed_window_icon.
WindowIcon default_window_icon();

}  // namespace velmora
