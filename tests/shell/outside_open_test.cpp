// Addresses the web view hands off (a new window, a download) go through the opener's scope to
// the system opener, and only for the schemes the caller names.
#include "shell/policy/outside_open.hpp"

#include "bridge/app_modules.hpp"
#include "tests/bridge/recording_opener.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Runs open_outside against a registry whose opener records requests instead of launching
// anything. An address has to pass the caller's scheme list and then the shell module's open scope
// before the system is asked, and the recorded requests show how far each one came. The second
// test makes the system itself fail.
TEST(OutsideOpen, HandsScopedAddressesOfTheNamedSchemesToTheSystemOpener) {
  testing::RecordingOpener system;
  const ModuleRegistry modules = make_app_module_registry({{"shell", {{"open", true}}}}, system.opener());

  EXPECT_EQ(open_outside(modules, "https://station.example/news", kNewWindowSchemes, {}), OutsideOpen::opened);
  EXPECT_EQ(open_outside(modules, "mailto:studio@station.example", kNewWindowSchemes, {}), OutsideOpen::opened);
  EXPECT_EQ(open_outside(modules, "mailto:studio@station.example", kDownloadSchemes, {}), OutsideOpen::not_opened) << "not a download scheme";
  EXPECT_EQ(open_outside(modules, "file:///C:/song.mp3", kNewWindowSchemes, {}), OutsideOpen::not_opened);
  EXPECT_EQ(open_outside(modules, "javascript:alert(1)", kNewWindowSchemes, {}), OutsideOpen::not_opened);
  EXPECT_EQ(open_outside(modules, "https://x", kNewWindowSchemes, {}), OutsideOpen::not_opened) << "outside the open scope";
  EXPECT_EQ(open_outside(ModuleRegistry{}, "https://station.example/", kNewWindowSchemes, {}), OutsideOpen::not_opened) << "no opener";

  // Of the seven calls above only the two opened ones left a request, so a refused address stops
  // before the system opener.
  ASSERT_EQ(system.requests->size(), 2u);
  EXPECT_EQ((*system.requests)[0].address, "https://station.example/news");
  EXPECT_EQ((*system.requests)[1].address, "mailto:studio@station.example");
  EXPECT_FALSE((*system.requests)[0].program);
}

TEST(OutsideOpen, ReportsTheSystemsRefusal) {
  testing::RecordingOpener system;
  *system.failure = OpenFailure{"no handler", 1155};
  const ModuleRegistry modules = make_app_module_registry({{"shell", {{"open", true}}}}, system.opener());
  EXPECT_EQ(open_outside(modules, "tel:5550100", kNewWindowSchemes, {}), OutsideOpen::not_opened);
  // The request was recorded, so the address passed both scheme and scope, and not_opened here
  // reports the system's failure.
  EXPECT_EQ(system.requests->size(), 1u);
}

}  // namespace
}  // namespace velmora
