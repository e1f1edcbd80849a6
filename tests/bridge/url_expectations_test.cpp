// Our URL parser against a table of tricky addresses that an independent parser (Node's URL)
// answered once: tests/bridge/data/url_expectations.json, made by make_url_expectations.mjs beside it.
#include "bridge/acl/url.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <string>

namespace velmora {
namespace {

// Valid addresses we refuse, each for a reason that makes refusing safe: ICU's UTS #46 checks the
// bidi rule in a label that mixes left-to-right and right-to-left letters, and the other parser
// does not.
const std::set<std::string> kRefusedOnPurpose = {"https://a\u05D0.example/"};

TEST(UrlExpectations, ParsingAgreesWithAnIndependentParser) {
  std::ifstream file(VELMORA_SOURCE_DIR "/tests/bridge/data/url_expectations.json");
  ASSERT_TRUE(file) << "the expectations table is missing";
  const auto table = nlohmann::json::parse(file);
  ASSERT_GT(table.at("cases").size(), 200u);
  for (const auto& expected : table.at("cases")) {
    const auto input = expected.at("input").get<std::string>();
    const auto url = parse_url(input);
    const std::string shown = nlohmann::json(input).dump();
    if (expected.value("failure", false)) {
      EXPECT_FALSE(url.has_value()) << shown << " is refused by the standard, we parsed host " << url->host.value_or("");
      continue;
    }
    if (kRefusedOnPurpose.contains(input)) {
      EXPECT_FALSE(url.has_value()) << shown << " is now accepted: take it off the list";
      continue;
    }
    ASSERT_TRUE(url.has_value()) << shown << " is valid, we refused it";
    EXPECT_EQ(url->scheme, expected.at("scheme").get<std::string>()) << shown;
    EXPECT_EQ(url->host.value_or(""), expected.at("hostname").get<std::string>()) << shown;
    EXPECT_EQ(url->port_text(), expected.at("port").get<std::string>()) << shown;
    EXPECT_EQ(url->has_credentials, expected.at("credentials").get<bool>()) << shown;
  }
}

}  // namespace
}  // namespace velmora
