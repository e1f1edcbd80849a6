// The web-platform-tests URL table: our parsing agrees with the standard or refuses, never disagrees.
#include "bridge/acl/url.hpp"
#include "bridge/acl/url_pattern.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace velmora {
namespace {

struct WptCase {
  std::string input;
  bool failure = false;
  std::string scheme;  // without ":"
  std::string hostname;
  std::string port;
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The scheme the standard reads from `input`, after its trimming and tab/newline removal.
std::string scheme_of(const std::string& input, std::string* rest = nullptr) {
  std::string cleaned;
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
  }
  std::size_t begin = 0;
  while (begin < cleaned.size() && static_cast<unsigned char>(cleaned[begin]) <= 0x20) ++begin;
  cleaned.erase(0, begin);
  const auto colon = cleaned.find(':');
  if (colon == std::string::npos) return {};
  if (rest) *rest = cleaned.substr(colon + 1);
  return lower(cleaned.substr(0, colon));
}

// Absolute http(s) inputs: those whose result does not depend on the base they were listed with.
std::vector<WptCase> absolute_http_cases() {
  std::ifstream file(VELMORA_SHARED_DIR "/testdata/wpt/urltestdata.json");
  if (!file) return {};
  const auto table = nlohmann::json::parse(file);
  std::vector<WptCase> cases;
  for (const auto& entry : table) {
    if (!entry.is_object()) continue;
    WptCase c;
    c.input = entry.at("input").get<std::string>();
    std::string rest;
    const std::string scheme = scheme_of(c.input, &rest);
    if (scheme != "http" && scheme != "https") continue;
    if (entry.contains("base") && entry["base"].is_string()) {
      const bool two_slashes = rest.size() >= 2 && (rest[0] == '/' || rest[0] == '\\') &&
                               (rest[1] == '/' || rest[1] == '\\');
      if (scheme_of(entry["base"].get<std::string>()) == scheme && !two_slashes) continue;
    }
    c.failure = entry.value("failure", false);
    if (!c.failure) {
      c.scheme = entry.at("protocol").get<std::string>();
      c.scheme.pop_back();
      c.hostname = entry.at("hostname").get<std::string>();
      c.port = entry.at("port").get<std::string>();
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

TEST(WptUrlData, ParsingAgreesWithTheStandardOrRefuses) {
  const auto cases = absolute_http_cases();
  ASSERT_GT(cases.size(), 200u) << "the web-platform-tests data was not found or has changed shape";
  for (const auto& c : cases) {
    const auto url = parse_url(c.input);
    if (!url) {
      // Refusing is safe. The only valid addresses refused are punycode labels that a later
      // revision of UTS #46 than the installed ICU's accepts ("xn--", "xn--pokxncvks").
      if (!c.failure) {
        EXPECT_NE(lower(c.input).find("xn--"), std::string::npos) << nlohmann::json(c.input);
      }
      continue;
    }
    ASSERT_FALSE(c.failure) << "the standard refuses " << nlohmann::json(c.input) << " but we parsed host "
                            << url->host.value_or("");
    EXPECT_EQ(url->scheme, c.scheme) << nlohmann::json(c.input);
    EXPECT_EQ(url->host.value_or(""), c.hostname) << nlohmann::json(c.input);
    EXPECT_EQ(url->port_text(), c.port) << nlohmann::json(c.input);
  }
}

TEST(WptUrlData, NoAddressPassesForAHostTheStandardDoesNotGiveIt) {
  const auto cases = absolute_http_cases();
  std::set<std::string> hosts;
  for (const auto& c : cases) {
    if (!c.failure && c.scheme == "https") hosts.insert(c.hostname);
  }
  ASSERT_FALSE(hosts.empty());
  for (const auto& host : hosts) {
    std::optional<UrlPattern> pattern;
    try {
      pattern.emplace("https://" + host);
    } catch (const std::invalid_argument&) {
      continue;  // not a host a station could have
    }
    for (const auto& c : cases) {
      if (!pattern->matches(c.input)) continue;
      EXPECT_FALSE(c.failure) << nlohmann::json(c.input) << " matched https://" << host;
      EXPECT_EQ(c.scheme, "https") << nlohmann::json(c.input);
      EXPECT_EQ(c.hostname, host) << nlohmann::json(c.input);
    }
  }
}

}  // namespace
}  // namespace velmora
