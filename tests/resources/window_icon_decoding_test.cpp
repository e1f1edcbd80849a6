// The compiled-in pixels are exactly the decoded first image of the committed icon file.
#include "png_codec.hpp"
#include "resources/file_bytes.hpp"
#include "resources/icon_file.hpp"
#include "resources/window_icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

TEST(DefaultWindowIcon, EqualsTheDecodedFirstImageOfTheIconFile) {
  const auto images = read_icon_file(read_file_bytes(VELMORA_SOURCE_DIR "/resources/icons/icon.ico"));
  const RgbaImage first = decode_png(images.front().bytes);
  const WindowIcon icon = default_window_icon();
  EXPECT_EQ(icon.width, first.width);
  EXPECT_EQ(icon.height, first.height);
  EXPECT_TRUE(std::ranges::equal(icon.rgba, first.rgba));
}

}  // namespace
}  // namespace velmora
