// The profile folder: under the user's data folder (XDG_DATA_HOME), made with missing parents.
#include "shell/gtk/data_folder.hpp"
#include "shell/policy/setup_error.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// GLib reads XDG_DATA_HOME once per process, so every test here shares one throwaway root.
const fs::path& data_home() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "velmora-data-XXXXXX").string();
    const fs::path made = mkdtemp(pattern.data());
    const fs::path home = made / "no" / "such" / "share";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    return home;
  }();
  return root;
}

TEST(DataFolder, IsMadeWithItsMissingParentsAndKeptPrivate) {
  const fs::path expected = data_home() / "qz.velmora.radio";
  EXPECT_EQ(ensure_data_folder("qz.velmora.radio"), expected.string());
  ASSERT_TRUE(fs::is_directory(expected));
  EXPECT_EQ(fs::status(expected).permissions() & fs::perms::all, fs::perms::owner_all);

  // A second start finds it in place, with what the last run left there.
  std::ofstream(expected / "cookies.sqlite") << "kept";
  EXPECT_EQ(ensure_data_folder("qz.velmora.radio"), expected.string());
  EXPECT_TRUE(fs::exists(expected / "cookies.sqlite"));
}

TEST(DataFolder, AFileInTheWayIsASetupErrorThatNamesTheFolder) {
  fs::create_directories(data_home());
  std::ofstream(data_home() / "blocked") << "not a folder";
  try {
    (void)ensure_data_folder("blocked");
    FAIL() << "no error for a file where the folder should be";
  } catch (const SetupError& failure) {
    const std::string message = failure.what();
    EXPECT_NE(message.find((data_home() / "blocked").string()), std::string::npos) << message;
    EXPECT_NE(message.find("Not a directory"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace velmora
