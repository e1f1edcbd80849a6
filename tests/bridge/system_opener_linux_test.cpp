// The Linux opener, run for real where that opens nothing: a harmless program and failing cases.
#include "bridge/opener/system_opener.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(LinuxSystemOpener, SpawnsTheProgramDirectlyWithTheAddressAsItsOneArgument) {
  std::string dir_template = (fs::temp_directory_path() / "velmora-opener-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
  const fs::path dir = dir_template;
  // Through a shell, the space and ";" would split this into several paths and a second command.
  const fs::path target = dir / "one argument; touch second";

  const auto failure = make_system_opener()({target.string(), "touch", ""});
  ASSERT_FALSE(failure.has_value()) << failure->message;
  for (int i = 0; i < 100 && !fs::exists(target); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_FALSE(fs::exists(dir / "one"));
  EXPECT_FALSE(fs::exists("second"));
  fs::remove_all(dir);
}

TEST(LinuxSystemOpener, RefusesAnAddressThatANulWouldCutShort) {
  using namespace std::string_literals;
  const auto failure = make_system_opener()({"https://a\0b"s, "velmora-no-such-program", ""});
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->message, "Invalid argument");
  EXPECT_EQ(failure->code, EINVAL);
}

TEST(LinuxSystemOpener, ReportsAProgramThatCannotBeFoundWithTheSystemsText) {
  const auto failure = make_system_opener()({"https://example.org/", "velmora-no-such-program", ""});
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->message.find("No such file or directory"), std::string::npos) << failure->message;
  EXPECT_NE(failure->code, 0);
}

TEST(LinuxSystemOpener, ReportsAnAddressWithNoDefaultHandler) {
  // A scheme nobody registers: GIO looks for a handler, finds none and launches nothing.
  const auto failure = make_system_opener()({"velmora-unit-test-no-handler:x", std::nullopt, ""});
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->message.empty());
}

}  // namespace
}  // namespace velmora
