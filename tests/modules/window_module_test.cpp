// The window module: which window a command is about, its arguments, and the JSON it answers.
#include "module_call.hpp"

#include "modules/window/monitor_lookup.hpp"
#include "modules/window/window_module.hpp"

#include <gtest/gtest.h>

#include <map>

namespace velmora::testing {
namespace {

using nlohmann::json;

// The edge that cannot run here is the desktop: a host with fixed windows and monitors.
struct FixedHost final : WindowHost {
  // std::less<> allows lookup by string_view without building a std::string for each call.
  std::map<std::string, WindowState, std::less<>> windows;
  std::vector<Monitor> screens;
  // Labels in the order they were toggled; a label without a window is not recorded.
  std::vector<std::string> toggled;

  std::optional<WindowState> window_state(std::string_view label) const override {
    const auto found = windows.find(label);
    if (found == windows.end()) return std::nullopt;
    return found->second;
  }
  bool toggle_maximize(std::string_view label) override {
    // False is how the host says that there is no such window; the module's answer to it is the
    // "window not found" refusal.
    if (!windows.contains(label)) return false;
    toggled.emplace_back(label);
    return true;
  }
  std::vector<Monitor> monitors() const override { return screens; }
  // The negative x lets the cursor test show that signs survive into the JSON.
  PhysicalPosition cursor_position() const override { return {-5, 7}; }
};

struct Fixture {
  // Must stay ahead of module, which is built from it: members are initialised in declaration
  // order. The host is shared, so a test can change it after the module exists.
  std::shared_ptr<FixedHost> host = std::make_shared<FixedHost>();
  WindowModule module{host};

  Fixture() {
    WindowState main;
    main.title = "Радио «Велмора»";
    main.maximized = true;
    main.inner_size = {1600, 1200};
    main.scale_factor = 2;
    main.theme = Theme::dark;
    WindowState other;
    other.title = "other";
    host->windows = {{"main", main}, {"other", other}};
    // The left monitor covers x from -1920 to -1 and y from 0 to 1079; the second one covers x
    // from 0 to 2559 and y from 0 to 1439. The second is flagged as primary although it comes
    // later in the list, and it has no name.
    host->screens = {Monitor{"left", {-1920, 0}, {1920, 1080}, 1, false}, Monitor{std::nullopt, {0, 0}, {2560, 1440}, 2, true}};
  }

  json value(std::string cmd, json args = json::object()) { return value_of(call_module(module, cmd, args)); }
  std::string failure(std::string cmd, json args) { return rejection_of(call_module(module, cmd, args)); }
};

TEST(WindowModule, QueriesTheCallingWindowOrTheOneNamedByLabel) {
  Fixture f;
  // Without a label the command is about the window that makes the call, which is "main" here.
  EXPECT_EQ(f.value("title"), "Радио «Велмора»");
  // A null label means the same as none.
  EXPECT_EQ(f.value("title", {{"label", nullptr}}), "Радио «Велмора»");
  EXPECT_EQ(f.value("title", {{"label", "other"}}), "other");
  EXPECT_EQ(f.value("is_maximized"), true);
  EXPECT_EQ(f.value("is_maximized", {{"label", "other"}}), false);
  EXPECT_EQ(f.value("inner_size"), (json{{"width", 1600}, {"height", 1200}}));
  EXPECT_EQ(f.value("scale_factor"), 2.0);
  EXPECT_EQ(f.value("theme"), "dark");
  // The fixture gives the window no monitor, and the answer is null rather than a refusal.
  EXPECT_EQ(f.value("current_monitor"), nullptr);
}

TEST(WindowModule, ALabelThatNamesNoWindowOrIsNoTextRejects) {
  Fixture f;
  EXPECT_EQ(f.failure("is_visible", {{"label", "nosuch"}}), "window not found: no window has the label `nosuch`");
  EXPECT_EQ(f.failure("internal_toggle_maximize", {{"label", "nosuch"}}),
            "window not found: no window has the label `nosuch`");
  EXPECT_EQ(f.failure("title", {{"label", 3}}),
            "invalid args `label` for command `title`: invalid type: integer `3`, expected a string");
  // Neither refused command toggled anything, so the single "main" recorded below comes from the
  // one call that succeeds.
  EXPECT_TRUE(f.host->toggled.empty());
  EXPECT_EQ(f.value("internal_toggle_maximize"), nullptr);
  EXPECT_EQ(f.host->toggled, std::vector<std::string>{"main"});
}

TEST(WindowModule, MonitorsPrimaryAndTheOneUnderAPoint) {
  Fixture f;
  // The missing name becomes null, and the primary flag is not part of the answer.
  const json right = {{"name", nullptr}, {"position", {{"x", 0}, {"y", 0}}},
                      {"size", {{"width", 2560}, {"height", 1440}}}, {"scale_factor", 2.0}};
  EXPECT_EQ(f.value("available_monitors").size(), 2u);
  EXPECT_EQ(f.value("available_monitors")[0]["name"], "left");
  EXPECT_EQ(f.value("primary_monitor"), right);
  // Coordinates may be fractions, and the integer 0 is accepted beside one.
  EXPECT_EQ(f.value("monitor_from_point", {{"x", 10.5}, {"y", 0}}), right);
  // Row 1079 is the last one inside a monitor 1080 high that starts at 0.
  EXPECT_EQ(f.value("monitor_from_point", {{"x", -1}, {"y", 1079}})["name"], "left");
  EXPECT_EQ(f.value("monitor_from_point", {{"x", -1}, {"y", 1080}}), nullptr);  // below the left one
  EXPECT_EQ(f.value("monitor_from_point", {{"x", 2560}, {"y", 0}}), nullptr);   // right edge excluded
  EXPECT_EQ(f.failure("monitor_from_point", {{"x", 1}}),
            "invalid args `y` for command `monitor_from_point`: command monitor_from_point missing required key y");
  // rfind with position 0 matches only at the start, so the wording after "invalid type: " is left
  // open.
  EXPECT_EQ(f.failure("monitor_from_point", {{"x", "1"}, {"y", 1}}).rfind("invalid args `x` for command `monitor_from_point`: invalid type: ", 0), 0u);
  EXPECT_EQ(f.value("cursor_position"), (json{{"x", -5}, {"y", 7}}));
}

TEST(WindowModule, NoMonitorsMeansNullAndAnEmptyList) {
  Fixture f;
  // The module reads the monitors on each call, so clearing them now is enough.
  f.host->screens.clear();
  EXPECT_EQ(f.value("primary_monitor"), nullptr);
  EXPECT_EQ(f.value("available_monitors"), json::array());
  Monitor only;
  only.name = "only";
  EXPECT_EQ(primary_monitor(std::vector<Monitor>{only})->name, "only");  // none flagged: the first
}

TEST(WindowModule, LeavesCommandsItDoesNotCarryOutToTheDispatcher) {
  Fixture f;
  // The module declines these names instead of answering with an error of its own.
  for (const std::string command : {"set_title", "start_dragging", "close"}) {
    EXPECT_FALSE(recognises(f.module, command)) << command;
  }
}

}  // namespace
}  // namespace velmora::testing
