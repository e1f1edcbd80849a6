// Version parsing: the accepted forms and every kind of refusal.
#include "config/version_number.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Runs parse_version over two tables: texts that must give a VersionNumber, and texts that must
// give a string with the exact reason for refusal. Accepted texts are also rebuilt with
// version_text and must come out unchanged.
TEST(ParseVersion, AcceptsCoreAndOptionalParts) {
  struct Case { const char* text; VersionNumber expected; };
  // The last row is 2^64 - 1, the largest 64-bit value; one more is refused in the next test and
  // must not wrap to 0. In "1.0.0-alpha-1.0+001" only the first hyphen ends the core, and build
  // metadata keeps its leading zeros, while the pre-release "01" is refused.
  const Case cases[] = {
      {"0.0.1", {0, 0, 1, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.2.3-rc.1", {1, 2, 3, "rc.1", ""}},
      {"1.2.3+exp.sha.5114f85", {1, 2, 3, "", "exp.sha.5114f85"}},
      {"1.0.0-alpha-1.0+001", {1, 0, 0, "alpha-1.0", "001"}},
      {"18446744073709551615.0.0", {18446744073709551615ULL, 0, 0, "", ""}},
  };
  for (const Case& c : cases) {
    VersionParse parsed = parse_version(c.text);
    ASSERT_TRUE(std::holds_alternative<VersionNumber>(parsed)) << c.text << ": " << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<VersionNumber>(parsed), c.expected) << c.text;
    EXPECT_EQ(version_text(c.expected), c.text);
  }
}

TEST(ParseVersion, RefusesMalformedTextsWithAReason) {
  struct Case { const char* text; const char* error; };
  const Case cases[] = {
      {"", "empty string, expected a version number"},
      {"1.2", "unexpected end of input while parsing version number"},
      {"1.2.3.4", "unexpected '.' after patch version number"},
      {"01.2.3", "invalid leading zero in major version number"},
      {"1..3", "empty minor version number"},
      {"1.2.x", "unexpected character in patch version number"},
      {" 1.2.3", "unexpected character in major version number"},
      {"1.2.3-", "empty pre-release version"},
      {"1.2.3-01", "invalid leading zero in pre-release version identifier"},
      {"1.2.3-a..b", "empty identifier segment in pre-release version"},
      {"1.2.3+", "empty build metadata"},
      {"1.2.3+b_1", "unexpected character '_' in build metadata"},
      {"18446744073709551616.0.0", "value of major version number exceeds 18446744073709551615"},
  };
  for (const Case& c : cases) {
    VersionParse parsed = parse_version(c.text);
    // An ASSERT, because std::get below throws when the text was accepted.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
    EXPECT_EQ(std::get<std::string>(parsed), c.error) << c.text;
  }
}

}  // namespace
}  // namespace velmora
