// The modules that are registered for their place in the order alone: through the real bridge and
// permission table, their commands are refused to every page before they could answer.
#include "bridge_under_test.hpp"
#include "module_call.hpp"

#include "modules/menu/menu_module.hpp"
#include "modules/webview/webview_module.hpp"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(RefusedModules, AnswerNothingAndTheTableRefusesThemEverywhere) {
  WebviewModule webview;
  MenuModule menu;
  EXPECT_EQ(webview.name(), "webview");
  EXPECT_EQ(menu.name(), "menu");
  for (const char* command : {"webview_position", "webview_size", "internal_toggle_devtools", "create_webview"}) {
    EXPECT_FALSE(recognises(webview, command)) << command;
  }
  for (const char* command : {"new", "popup", "items", "set_as_app_menu"}) EXPECT_FALSE(recognises(menu, command)) << command;

  const BridgeUnderTest under_test({std::make_shared<WebviewModule>(), std::make_shared<MenuModule>()});
  for (const std::string& page : {kStartPage, kStationPage}) {
    for (const std::string name : {"plugin:webview|webview_position", "plugin:menu|new", "plugin:menu|popup"}) {
      const Settlements settled = under_test.dispatch(name, nlohmann::json::object(), page);
      ASSERT_EQ(settled.count(), 1u);
      EXPECT_EQ(rejection_of(settled.only()), "Command " + name + " not allowed by ACL") << page;
    }
  }
}

}  // namespace
}  // namespace velmora::testing
