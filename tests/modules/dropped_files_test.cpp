// The record of dropped files: exact paths only.
#include "modules/dropped_files.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(DroppedFiles, KnowsExactlyThePathsItWasGiven) {
  DroppedFiles dropped;
  EXPECT_FALSE(dropped.contains("/home/ada/cover.png"));
  dropped.add("/home/ada/cover.png");
  // An empty path must not become a match: the loop below asks for it and expects false.
  dropped.add("");
  EXPECT_TRUE(dropped.contains("/home/ada/cover.png"));
  // Paths compare as text, without normalising, so other spellings of the same file miss, and so
  // does its folder.
  for (const char* other : {"/home/ada/../ada/cover.png", "/home/ada//cover.png", "/home/ada/Cover.png",
                            "/home/ada/cover.png/", "/home/ada", ""}) {
    EXPECT_FALSE(dropped.contains(other)) << other;
  }
}

}  // namespace
}  // namespace velmora
