// The document-start scripts: their order, the key's one place, module scopes, and start addresses.
#include "bridge/transport/page_scripts.hpp"
#include "shell/policy/start_address.hpp"

#include <gtest/gtest.h>

#include <array>

namespace velmora {
namespace {

// Builds the scripts a page gets at document start and checks their text without running them. The
// bridge script is the one that carries the key, written as a JSON string, while
// document_start_scripts returns the global API, if wanted, followed by the wrapped modules in
// their given order. The last test covers how a configured start page becomes an address.
constexpr std::string_view kScriptKey = "r:6ms]wX0b&Y?e4.z%1N";  // Z85 characters that JS would mangle unquoted

const BridgeSettings kSettings{kScriptKey, "main", "main"};

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t found = 0;
  // Moves on by one character, not by the length of the part, so overlapping matches count too: aa
  // is found twice in aaa.
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

TEST(PageScripts, TheKeyIsWrittenOnceAsAJsonStringIntoTheBridgeAlone) {
  const std::string bridge = bridge_script(kSettings);
  EXPECT_EQ(count(bridge, "\"invokeKey\":\"" + std::string(kScriptKey) + "\""), 1U);
  // The placeholder must be gone, or the script would start without its settings.
  EXPECT_EQ(count(bridge, "__VELMORA_BRIDGE_CONFIG__"), 0U);
  const std::array<std::string_view, 1> modules{"window.opened = true;"};
  const auto scripts = document_start_scripts(true, modules);
  ASSERT_EQ(scripts.size(), 2U);
  EXPECT_EQ(count(scripts[0], kScriptKey), 0U);
  EXPECT_EQ(count(scripts[1], kScriptKey), 0U);
}

TEST(PageScripts, TheGlobalApiThenEachModuleInItsOwnScope) {
  // The empty module yields no script: the API and two modules make three, not four.
  const std::array<std::string_view, 3> modules{"first();", "", "second();"};
  const auto scripts = document_start_scripts(true, modules);
  ASSERT_EQ(scripts.size(), 3U);
  EXPECT_NE(scripts[0].find("__VELMORA__"), std::string::npos);
  EXPECT_EQ(scripts[1], module_script("first();"));
  EXPECT_EQ(scripts[2], module_script("second();"));
  EXPECT_TRUE(scripts[1].starts_with("// ")) << scripts[1];
  EXPECT_NE(scripts[1].find("(function () {\nfirst();\n})();"), std::string::npos) << scripts[1];
}

TEST(PageScripts, WithoutTheGlobalApiOnlyModulesRemain) {
  EXPECT_TRUE(document_start_scripts(false, {}).empty());
}

struct Start {
  std::string_view configured;
  std::string_view address;
};

// An empty setting keeps the slash after the origin, whereas index.html gives the origin without
// one.
TEST(StartAddress, TheStartPageIsTheBareOriginOtherPathsJoinItExternalAddressesStay) {
  constexpr std::array<Start, 5> cases{{
      {"index.html", "velmora://localhost"},
      {"about.html", "velmora://localhost/about.html"},
      {"/deep/page.html", "velmora://localhost/deep/page.html"},
      {"", "velmora://localhost/"},
      {"https://station.example/", "https://station.example/"},
  }};
  for (const auto& [configured, address] : cases) {
    EXPECT_EQ(start_address(configured, "velmora://localhost"), address) << configured;
  }
}

}  // namespace
}  // namespace velmora
