// The web view's data folder: under the user's local application-data folder, created on demand.
#include "shell/win32/data_folder.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// What Windows tells every process about the folder, independently of the known-folder call.
fs::path local_app_data() {
  const wchar_t* value = _wgetenv(L"LOCALAPPDATA");
  return value != nullptr ? fs::path(value) : fs::path();
}

// A folder of this test run alone under the local application-data folder, removed afterwards.
class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(local_app_data().empty()) << "LOCALAPPDATA is not set";
    root_ = "qz.velmora.radio.test-" + std::to_string(GetCurrentProcessId());
    fs::remove_all(local_app_data() / root_);
  }
  void TearDown() override { fs::remove_all(local_app_data() / root_); }

  std::string root_;
};

TEST_F(DataFolder, IsCreatedUnderLocalAppDataWithMissingParents) {
  const fs::path expected = local_app_data() / root_ / "profile" / "deeper";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run creates it" : "a later run finds it");
    const DataFolderResult result = resolve_data_folder(root_ + "/profile/deeper");
    ASSERT_TRUE(std::holds_alternative<fs::path>(result)) << std::get<std::string>(result);
    EXPECT_TRUE(fs::equivalent(std::get<fs::path>(result), expected));
    EXPECT_TRUE(fs::is_directory(expected));
  }
}

TEST_F(DataFolder, TakesTheIdentifierAsUtf8) {
  const DataFolderResult result = resolve_data_folder(root_ + "-\xD1\x80\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE");
  ASSERT_TRUE(std::holds_alternative<fs::path>(result)) << std::get<std::string>(result);
  EXPECT_EQ(std::get<fs::path>(result).filename().wstring(), fs::path(root_).wstring() + L"-\u0440\u0430\u0434\u0438\u043e");
  fs::remove_all(std::get<fs::path>(result));
}

TEST_F(DataFolder, ReportsAFolderThatCannotBeCreated) {
  // A file where a parent folder belongs.
  std::ofstream(local_app_data() / root_) << "not a folder";
  const DataFolderResult result = resolve_data_folder(root_ + "/profile");
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  const std::string& error = std::get<std::string>(result);
  EXPECT_EQ(error.rfind("cannot create the data folder ", 0), 0u) << error;
  EXPECT_NE(error.find(root_), std::string::npos) << "names the folder: " << error;
}

}  // namespace
}  // namespace velmora
