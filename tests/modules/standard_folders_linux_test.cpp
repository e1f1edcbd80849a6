// The Linux folder seam, against a user-dirs.dirs and an environment of the test's own. GLib reads
// both once per process; ctest runs each test in a process of its own.
#include "modules/path/standard_folders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

TEST(StandardFoldersLinux, FollowTheXdgEnvironmentAndUserDirs) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("velmora-xdg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "config");
  std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::unsetenv("XDG_RUNTIME_DIR");

  const PathPlatform host = host_path_platform();
  EXPECT_EQ(host.style, PathStyle::posix);
  EXPECT_EQ(host.folder(StandardFolder::config), (root / "config").string());
  EXPECT_EQ(host.folder(StandardFolder::local_data), (root / "data").string());
  EXPECT_EQ(host.folder(StandardFolder::font), (root / "data" / "fonts").string());
  EXPECT_EQ(host.folder(StandardFolder::audio), (root / "home" / "Tunes").string());
  EXPECT_EQ(host.folder(StandardFolder::runtime), std::nullopt);
  EXPECT_EQ(host.current_directory(), std::filesystem::current_path().string());
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace velmora
