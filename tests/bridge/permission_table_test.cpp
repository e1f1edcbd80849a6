// The permission table as derived from vocabulary and capability, and the decisions it makes.
#include "bridge_under_test.hpp"

#include "bridge/acl/permission_vocabulary.hpp"

#include <gtest/gtest.h>

#include "tests/case_name.hpp"

namespace velmora::testing {
namespace {

// Builds the permission table from the vocabulary and the program's capability, then asks it for
// decisions. The vocabulary names the modules, their commands and an allow and a deny permission
// for each command; the capability picks from these, and PermissionTable turns the picks into
// entries per command. Those entries tie a command to an origin and a window label. authorize
// takes a command, two labels and an origin from the classifier, and returns the matching entries
// or nothing. This list is what the table must grant, in full.
const std::vector<std::string> kAllowed = {
    "plugin:app|name", "plugin:app|shell_version", "plugin:app|version",
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba",
    "plugin:image|size",
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:shell|open",
    "plugin:window|available_monitors", "plugin:window|current_monitor", "plugin:window|cursor_position",
    "plugin:window|inner_position", "plugin:window|inner_size", "plugin:window|internal_toggle_maximize",
    "plugin:window|is_closable", "plugin:window|is_decorated", "plugin:window|is_focused",
    "plugin:window|is_fullscreen", "plugin:window|is_maximizable", "plugin:window|is_maximized",
    "plugin:window|is_minimizable", "plugin:window|is_minimized", "plugin:window|is_resizable",
    "plugin:window|is_visible", "plugin:window|monitor_from_point", "plugin:window|outer_position",
    "plugin:window|outer_size", "plugin:window|primary_monitor", "plugin:window|scale_factor",
    "plugin:window|theme", "plugin:window|title"};

TEST(PermissionVocabulary, NamesEveryCommandsTwoPermissionsByTheRule) {
  const auto vocabulary = make_program_vocabulary();
  ASSERT_EQ(vocabulary.modules().size(), 10u);
  std::size_t commands = 0, permissions = 0;
  for (const auto& module : vocabulary.modules()) {
    commands += module.commands.size();
    permissions += module.permissions.size();
    // Only "shell" has no default set, so a capability has to name its permissions one by one.
    EXPECT_EQ(module.default_set.has_value(), module.name != "shell") << module.name;
    if (module.default_set) {
      EXPECT_EQ(module.default_set->description, "Default permissions for the plugin.");
      // A default set refers to permissions by name; a name without a permission behind it would
      // leave the set granting less than it says.
      for (const auto& member : module.default_set->permissions) EXPECT_TRUE(module.permissions.contains(member));
    }
  }
  EXPECT_EQ(commands, 136u);
  // Twice the 136 commands: one allow and one deny permission each. A new command therefore raises
  // this total by two.
  EXPECT_EQ(permissions, 272u);

  const auto& window = *vocabulary.module("window");
  EXPECT_EQ(window.commands.size(), 63u);
  // Permission names use hyphens where the command has underscores, so "set_always_on_top" is
  // found under "allow-set-always-on-top".
  const Permission& allow = window.permissions.at("allow-set-always-on-top");
  EXPECT_EQ(allow.description, "Enables the set_always_on_top command without any pre-configured scope.");
  EXPECT_EQ(allow.allow, std::vector<std::string>{"set_always_on_top"});
  const Permission& deny = window.permissions.at("deny-set-always-on-top");
  EXPECT_EQ(deny.description, "Denies the set_always_on_top command without any pre-configured scope.");
  EXPECT_EQ(deny.deny, std::vector<std::string>{"set_always_on_top"});
  // The set keeps the order of its declaration, which is not alphabetical: for "app" below it is
  // version, name, shell-version.
  EXPECT_EQ(window.default_set->permissions.front(), "allow-scale-factor");
  EXPECT_EQ(window.default_set->permissions.back(), "allow-internal-toggle-maximize");
  EXPECT_EQ(vocabulary.module("app")->default_set->permissions,
            (std::vector<std::string>{"allow-version", "allow-name", "allow-shell-version"}));
  EXPECT_EQ(vocabulary.module("nosuch"), nullptr);
}

TEST(PermissionTable, HoldsTheFortyFiveGrantedCommandsWithTwoEntriesEach) {
  const auto table = make_test_table();
  std::vector<std::string> names;
  for (const auto& [name, entries] : table->allowed_commands()) {
    names.push_back(name);
    // An assertion that stops the test, because the lines below index both entries. The order
    // counts: the local entry comes first, the remote one second.
    ASSERT_EQ(entries.size(), 2u) << name;
    EXPECT_EQ(entries[0].context.kind, CallOrigin::Kind::local);
    EXPECT_FALSE(entries[0].context.pattern.has_value());
    EXPECT_EQ(entries[1].context.kind, CallOrigin::Kind::remote);
    ASSERT_TRUE(entries[1].context.pattern.has_value());
    EXPECT_EQ(entries[1].context.pattern->source(), "https://velmora.radio");
    for (const auto& entry : entries) {
      ASSERT_EQ(entry.windows.size(), 1u);
      EXPECT_EQ(entry.windows[0].source(), "main");
      // No webview labels are listed, so the window label alone ties the entry to a place. That is
      // why webview "other" in window "main" is allowed further down.
      EXPECT_TRUE(entry.webviews.empty());
      EXPECT_FALSE(entry.scope.has_value());
    }
  }
  // Compared in order as well as content: the table yields names sorted, so a newly granted
  // command must go into kAllowed at its sorted place.
  EXPECT_EQ(names, kAllowed);
  EXPECT_TRUE(table->denied_commands().empty());
}

TEST(PermissionTable, KeepsOnlyTheEmptyMenuAndTrayModuleScopes) {
  const auto table = make_test_table();
  ASSERT_EQ(table->module_scopes().size(), 2u);
  for (const char* module : {"menu", "tray"}) {
    // A null pointer means that no scope was recorded, while "menu" and "tray" have one that is
    // present but empty. Callers have to tell the two apart.
    const ScopeValues* scope = table->module_scope(module);
    ASSERT_NE(scope, nullptr) << module;
    EXPECT_TRUE(scope->allow.empty());
    EXPECT_TRUE(scope->deny.empty());
  }
  EXPECT_EQ(table->module_scope("shell"), nullptr);
  EXPECT_EQ(table->module_scope("window"), nullptr);
  EXPECT_EQ(table->command_scope(0), nullptr);
}

// Both labels default to "main", the one window the capability names, so a case gives them only
// when they are what it tests.
struct Decision {
  std::string command;
  std::string page;
  bool allowed;
  std::string window = "main";
  std::string webview = "main";
};

// Adds the labels only when one differs from "main". Without them, the three title cases at the
// end of the list would read the same as the first one.
std::string case_label(const Decision& d) {
  std::string label = d.command + " from " + d.page;
  if (d.window != "main" || d.webview != "main") {
    label += " in window " + d.window + " webview " + d.webview;
  }
  return label;
}
void PrintTo(const Decision& d, std::ostream* os) { *os << case_label(d); }

class Authorize : public ::testing::TestWithParam<Decision> {};

TEST_P(Authorize, DecidesByNameOriginAndLabels) {
  // Built once and shared by the cases, which only query it.
  static const auto table = make_test_table();
  const Decision& d = GetParam();
  const auto entries = table->authorize(d.command, d.window, d.webview, make_test_classifier().classify(d.page));
  EXPECT_EQ(entries.has_value(), d.allowed) << d.command << " from " << d.page;
  if (entries) {
    // Just one of a command's two entries may match, as an origin is either local or remote.
    ASSERT_EQ(entries->size(), 1u);
    // Any page other than kStartPage is expected to match the remote entry, so an allowed case for
    // a local page has to use exactly that address.
    EXPECT_EQ(entries->front()->context.kind, d.page == kStartPage ? CallOrigin::Kind::local : CallOrigin::Kind::remote);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Authorize,
    ::testing::Values(
        Decision{"plugin:window|title", kStartPage, true},
        Decision{"plugin:window|internal_toggle_maximize", kStationPage, true},
        Decision{"plugin:shell|open", "https://velmora.radio/", true},
        Decision{"plugin:shell|open", "https://velmora.radio:8443/deep/path?q=1#x", true},
        Decision{"plugin:shell|open", "http://velmora.radio/", false},
        Decision{"plugin:shell|open", "https://www.velmora.radio/", false},
        Decision{"plugin:shell|open", "https://velmora.radio.evil.example/", false},
        Decision{"plugin:shell|open", "https://evil.example/?https://velmora.radio", false},
        Decision{"plugin:shell|open", "velmora://other/index.html", false},
        Decision{"plugin:shell|open", "not an address", false},
        Decision{"plugin:window|set_title", kStartPage, false},
        Decision{"plugin:window|start_dragging", kStationPage, false},
        Decision{"plugin:shell|execute", kStartPage, false},
        Decision{"plugin:webview|webview_position", kStartPage, false},
        Decision{"plugin:menu|new", kStartPage, false},
        Decision{"plugin:tray|new", kStationPage, false},
        Decision{"plugin:window|Title", kStartPage, false},
        Decision{"PLUGIN:window|title", kStartPage, false},
        Decision{"plugin:nosuch|title", kStartPage, false},
        Decision{"greet", kStartPage, false},
        Decision{"plugin:window|title", kStartPage, false, "other", "main"},
        Decision{"plugin:window|title", kStartPage, false, "Main", "main"},
        Decision{"plugin:window|title", kStartPage, true, "main", "other"}),
    test::CaseName());

TEST(PermissionTable, RefusesACapabilityTheVocabularyCannotBack) {
  const auto vocabulary = make_program_vocabulary();
  auto capability = make_program_capability("velmora.radio");
  capability.permissions.push_back({"nosuch", "default"});
  EXPECT_THROW(PermissionTable(vocabulary, capability), std::invalid_argument);

  // Starts again from a fresh capability; the unknown module added above would otherwise cause
  // this throw too.
  capability = make_program_capability("velmora.radio");
  capability.permissions.push_back({"shell", "default"});  // the opener has no default set
  EXPECT_THROW(PermissionTable(vocabulary, capability), std::invalid_argument);

  // The host becomes part of the remote pattern, so one with a space in it fails when the table is
  // built, not when a page first calls.
  EXPECT_THROW(PermissionTable(vocabulary, make_program_capability("bad host")), std::invalid_argument);
}

TEST(PermissionTable, ADeniedCommandStaysRefused) {
  auto capability = make_program_capability("velmora.radio");
  // The capability goes on granting title as before; the added deny must win over that grant. The
  // check on theme shows that it affects its own command and not the rest of the module.
  capability.permissions.push_back({"window", "deny-title"});
  const PermissionTable table(make_program_vocabulary(), capability);
  EXPECT_FALSE(table.authorize("plugin:window|title", "main", "main", make_test_classifier().classify(kStartPage)));
  EXPECT_TRUE(table.authorize("plugin:window|theme", "main", "main", make_test_classifier().classify(kStartPage)));
}

}  // namespace
}  // namespace velmora::testing
