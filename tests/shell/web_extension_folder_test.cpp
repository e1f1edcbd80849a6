// Finding the web process extension beside the program, and refusing folders others could change.
#include "shell/gtk/web_extension_folder.hpp"
#include "shell/policy/setup_error.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Builds real folders with different permissions beside the test program and asks
// web_extension_folder to choose among them. Candidates are given relative to the program's folder
// and tried in order; the first acceptable one comes back as a canonical path. When none will do,
// a SetupError explains why.
constexpr std::string_view kLibrary = "libvelmora-test-extension.so";

// A scratch folder beside this test program, which is where the search starts.
class WebExtensionFolder : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path program = fs::read_symlink("/proc/self/exe");
    // The process id keeps test programs running at the same time out of each other's folders.
    root_ = program.parent_path() / ("extension-folder-test-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "good");
    fs::create_directories(root_ / "open");
    fs::create_directories(root_ / "sticky" / "inner");
    for (const char* folder : {"good", "open", "sticky", "sticky/inner"}) {
      std::ofstream(root_ / folder / kLibrary) << "not really a library";
      // Modes are set explicitly because those given at creation depend on the umask.
      chmod((root_ / folder / kLibrary).c_str(), 0755);
      chmod((root_ / folder).c_str(), 0755);
    }
    // Has to follow the loop, which would set the folder back to 0755.
    chmod((root_ / "open").c_str(), 0777);
    chmod((root_ / "sticky").c_str(), 01777);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string relative(std::string_view folder) const {
    return (fs::path(root_.filename()) / folder).string();
  }

  fs::path root_;
};

TEST_F(WebExtensionFolder, TakesTheFirstCandidateThatHoldsTheLibraryAndIsOurs) {
  const std::string missing = relative("missing"), good = relative("good"), sticky = relative("sticky"),
                    inner = relative("sticky/inner");
  // The views point into the strings above, which must outlive the call.
  const std::array<std::string_view, 2> candidates{missing, good};
  EXPECT_EQ(web_extension_folder(candidates, kLibrary), fs::canonical(root_ / "good").string());
  // A sticky folder above (as /tmp is) will do; as the extension's folder itself it will not.
  const std::array<std::string_view, 2> in_sticky{sticky, inner};
  // The sticky folder holds the library too, but is passed over, and the search goes on to the
  // inner one.
  EXPECT_EQ(web_extension_folder(in_sticky, kLibrary), fs::canonical(root_ / "sticky" / "inner").string());
}

TEST_F(WebExtensionFolder, RefusesFoldersAndLibrariesOthersCouldChangeAndSaysWhy) {
  const std::string open = relative("open"), good = relative("good"), missing = relative("missing");
  const std::array<std::string_view, 1> in_open{open};
  try {
    (void)web_extension_folder(in_open, kLibrary);
    FAIL() << "a world-writable folder was used";
  } catch (const SetupError& error) {
    EXPECT_NE(std::string(error.what()).find("is writable by other users"), std::string::npos) << error.what();
  }

  // The folder keeps 0755, so the library's group write bit alone causes the refusal.
  chmod((root_ / "good" / kLibrary).c_str(), 0775);
  const std::array<std::string_view, 2> in_good{good, missing};
  try {
    (void)web_extension_folder(in_good, kLibrary);
    FAIL() << "a group-writable library was used";
  } catch (const SetupError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find(std::string(kLibrary) + " is writable by other users"), std::string::npos) << text;
    // The error gives a reason for each candidate, not just for the last one tried.
    EXPECT_NE(text.find("missing: no " + std::string(kLibrary)), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace velmora
