// From straight RGBA rows, top down, to a DIB section icon in BGRA.
#include "shell/win32/window_icon.hpp"

#include <cstdint>

namespace velmora {

HICON make_window_icon(const WindowIcon& icon) {
  const std::uint64_t pixel_count = std::uint64_t{icon.width} * icon.height;
  if (icon.width == 0 || icon.height == 0 || icon.width > 4096 || icon.height > 4096 ||
      icon.rgba.size() != pixel_count * 4) {
    return nullptr;
  }

  // A negative height makes the rows run top down, as the pixels do. Icons take straight
  // (not premultiplied) alpha, so only the channel order changes.
  // https://learn.microsoft.com/en-us/windows/win32/menurc/using-icons#creating-an-icon
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = static_cast<LONG>(icon.width);
  header.bV5Height = -static_cast<LONG>(icon.height);
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;

  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                   nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (color == nullptr) return nullptr;
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::uint64_t at = 0; at < pixel_count; ++at) {
    const std::uint8_t* in = icon.rgba.data() + at * 4;
    out[at * 4 + 0] = in[2];
    out[at * 4 + 1] = in[1];
    out[at * 4 + 2] = in[0];
    out[at * 4 + 3] = in[3];
  }
  // With an alpha channel the mask is ignored, but the icon still needs one.
  HBITMAP mask = CreateBitmap(static_cast<int>(icon.width), static_cast<int>(icon.height), 1, 1, nullptr);
  HICON result = nullptr;
  if (mask != nullptr) {
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = color;
    result = CreateIconIndirect(&info);
    DeleteObject(mask);
  }
  DeleteObject(color);
  return result;
}

}  // namespace velmora
