// The compiled-in configuration carries the values the rest of the program acts on.
#include "config/app_config.hpp"
#include "config/package_info.hpp"
#include "bridge/acl/url.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Pins the values of app_config() and follows two of them into the code that reads them: the
// development server address through parse_url, and the version and names through
// make_package_info. A deliberate change of the configuration has to change these expectations
// too.
TEST(AppConfig, DescribesOneMaximizedMainWindow) {
  const AppConfig& config = app_config();
  ASSERT_EQ(config.app.windows.size(), 1u);
  // front() needs a non-empty list, so the size check before it is an ASSERT.
  const WindowConfig& main = config.app.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Радио «Велмора»");
  EXPECT_EQ(main.width, 800);
  EXPECT_EQ(main.height, 600);
  EXPECT_TRUE(main.maximized && main.visible && main.focus && main.resizable && main.decorations);
  EXPECT_TRUE(main.maximizable && main.minimizable && main.closable && main.shadow);
  // The flags share one expectation, so a failure says that one of them is set but not which.
  EXPECT_FALSE(main.center || main.fullscreen || main.transparent || main.alwaysOnTop);
  EXPECT_FALSE(main.alwaysOnBottom || main.skipTaskbar || main.contentProtected);
  EXPECT_FALSE(main.x || main.y || main.minWidth || main.maxWidth || main.parent);
  EXPECT_TRUE(main.dragDropEnabled);
  EXPECT_FALSE(main.zoomHotkeysEnabled);
  EXPECT_FALSE(main.incognito);
  EXPECT_FALSE(main.proxyUrl || main.userAgent || main.additionalBrowserArgs || main.theme);
}

TEST(AppConfig, CarriesIdentityModuleSettingsAndNoContentPolicy) {
  const AppConfig& config = app_config();
  EXPECT_EQ(config.identifier, "qz.velmora.radio");
  EXPECT_EQ(config.displayName, "Velmora Radio");
  EXPECT_EQ(config.version, "0.0.1");
  EXPECT_TRUE(config.app.exposeGlobalApi);
  EXPECT_FALSE(config.app.notificationIcon);
  EXPECT_FALSE(config.app.security.contentPolicy);
  EXPECT_FALSE(config.app.security.isolation);
  EXPECT_FALSE(config.app.security.fileAssetAccess.enabled);
  EXPECT_TRUE(config.app.security.capabilityList.empty());
  // Compared as parsed JSON, so spacing in the literal does not matter.
  EXPECT_EQ(config.moduleSettings, nlohmann::json::parse(R"({"shell":{"open":true}})"));
  EXPECT_EQ(config.packaging.icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/512x512.png", "icons/icon.ico"}));
  EXPECT_EQ(config.build.devServerUrl, "http://localhost:1420/");
  EXPECT_EQ(config.build.webContentDir, "../dist");
}

TEST(AppConfig, DevelopmentServerAddressParsesAsLoopbackPort1420) {
  const std::optional<Url> address = parse_url(app_config().build.devServerUrl.value_or(""));
  // Ends the test when parse_url refuses the address, before the dereferences below.
  ASSERT_TRUE(address);
  EXPECT_EQ(address->scheme, "http");
  EXPECT_EQ(address->host, "localhost");
  EXPECT_EQ(address->port, 1420);
}

TEST(PackageInfo, ComesFromTheConfiguration) {
  auto made = make_package_info(app_config());
  // The message reads the string alternative, which holds the reason for a refusal; it is
  // evaluated only when the assertion fails.
  ASSERT_TRUE(std::holds_alternative<PackageInfo>(made)) << std::get<std::string>(made);
  const PackageInfo& info = std::get<PackageInfo>(made);
  EXPECT_EQ(info.name, "Velmora Radio");
  EXPECT_EQ(info.version, (VersionNumber{0, 0, 1, "", ""}));
  EXPECT_EQ(info.description, "Velmora Radio");
  EXPECT_EQ(info.packageName, "velmora_radio");
  EXPECT_FALSE(info.authors.empty());
}

TEST(PackageInfo, RefusesAConfigurationWhoseVersionDoesNotParse) {
  // Changes a copy, so the other tests still read the real configuration.
  AppConfig broken = app_config();
  broken.version = "0.1";
  auto made = make_package_info(broken);
  ASSERT_TRUE(std::holds_alternative<std::string>(made));
  // "0.1" stops after the minor number, so the parser's reason for a text that ends early follows
  // the prefix "invalid version: ".
  EXPECT_EQ(std::get<std::string>(made), "invalid version: unexpected end of input while parsing version number");
}

}  // namespace
}  // namespace velmora
