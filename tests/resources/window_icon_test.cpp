// The compiled-in default window icon: its shape, and that it is one constant copy.
#include "resources/window_icon.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(DefaultWindowIcon, Is256SquareRgbaHeldOnce) {
  const WindowIcon icon = default_window_icon();
  EXPECT_EQ(icon.width, 256u);
  EXPECT_EQ(icon.height, 256u);
  ASSERT_EQ(icon.rgba.size(), 262144u);
  EXPECT_EQ(default_window_icon().rgba.data(), icon.rgba.data()) << "every caller sees the same constant bytes";

  // The rounded tile leaves the corner transparent and fills the middle.
  EXPECT_EQ(icon.rgba[3], 0);
  EXPECT_EQ(icon.rgba[(128 * 256 + 128) * 4 + 3], 255);
}

}  // namespace
}  // namespace velmora
