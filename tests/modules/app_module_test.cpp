// The application module answers from the package information record of the real configuration.
#include "module_call.hpp"

#include "config/app_config.hpp"
#include "modules/app/app_module.hpp"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(AppModule, AnswersNameVersionAndShellVersion) {
  const auto package = make_package_info(app_config());
  // The result is a variant, so this must be a fatal check: std::get on the next line would throw
  // if another alternative were held.
  ASSERT_TRUE(std::holds_alternative<PackageInfo>(package));
  AppModule module(std::get<PackageInfo>(package));
  EXPECT_EQ(module.name(), "app");
  EXPECT_EQ(value_of(call_module(module, "name")), "Velmora Radio");
  // These commands take no arguments: an unexpected key here, and a raw byte body in the next
  // call, must not change the answer.
  EXPECT_EQ(value_of(call_module(module, "version", nlohmann::json{{"ignored", 1}})), "0.0.1");
  EXPECT_EQ(value_of(call_module(module, "shell_version", RawBytes{})), kWindowShellVersion);
}

TEST(AppModule, CarriesPreReleaseAndBuildParts) {
  PackageInfo package;
  package.name = "Other";
  package.version = {1, 2, 3, "rc.1", "7"};
  AppModule module(package);
  // The parts join as numbers, then "-" and the pre-release, then "+" and the build: 1.2.3, "rc.1"
  // and "7" give 1.2.3-rc.1+7.
  EXPECT_EQ(value_of(call_module(module, "version")), "1.2.3-rc.1+7");
}

TEST(AppModule, LeavesTheMenuCommandsUnrecognised) {
  AppModule module(PackageInfo{});
  // Matching is exact and case-sensitive, so "Name" is refused although "name" is a command.
  for (const char* command : {"app_hide", "app_show", "Name", ""}) EXPECT_FALSE(recognises(module, command)) << command;
}

}  // namespace
}  // namespace velmora::testing
