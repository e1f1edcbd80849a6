// Page addresses: how they parse, and which of them the station's address pattern admits.
#include "bridge/acl/url.hpp"
#include "bridge/acl/url_pattern.hpp"

#include <gtest/gtest.h>

#include "tests/case_name.hpp"

namespace velmora {
namespace {

struct Parsed {
  std::string input;
  std::optional<std::string> scheme;  // nothing: the address is refused
  std::optional<std::string> host;
  std::string port;
};

std::string case_label(const Parsed& c) { return c.input; }
void PrintTo(const Parsed& c, std::ostream* os) { *os << ::testing::PrintToString(c.input); }

class UrlParsing : public ::testing::TestWithParam<Parsed> {};

TEST_P(UrlParsing, GivesSchemeHostAndPort) {
  const Parsed& c = GetParam();
  const auto url = parse_url(c.input);
  if (!c.scheme) {
    EXPECT_FALSE(url.has_value()) << "parsed to host " << url->host.value_or("(none)");
    return;
  }
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme, *c.scheme);
  EXPECT_EQ(url->host, c.host);
  EXPECT_EQ(url->port_text(), c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlParsing,
    ::testing::Values(
        Parsed{"https://velmora.radio/", "https", "velmora.radio", ""},
        Parsed{"HTTPS://VelMora.RADIO:443/x", "https", "velmora.radio", ""},
        Parsed{"https://velmora.radio:8443/a?b#c", "https", "velmora.radio", "8443"},
        Parsed{"https://velmora.radio:/", "https", "velmora.radio", ""},
        Parsed{"https://user:pw@velmora.radio/", "https", "velmora.radio", ""},
        Parsed{"https://velmora.radio@evil.example/", "https", "evil.example", ""},
        Parsed{"https://a@b@evil.example/", "https", "evil.example", ""},
        Parsed{"https://evil.example\\@velmora.radio/", "https", "evil.example", ""},
        Parsed{"https://evil.example#@velmora.radio/", "https", "evil.example", ""},
        Parsed{"https://evil.example/?https://velmora.radio", "https", "evil.example", ""},
        Parsed{"https:velmora.radio", "https", "velmora.radio", ""},
        Parsed{"https:\\\\velmora.radio\\x", "https", "velmora.radio", ""},
        Parsed{" \thttps://velm\tora.ra\ndio/ ", "https", "velmora.radio", ""},
        Parsed{"https://velmora%2Eradio/", "https", "velmora.radio", ""},
        Parsed{"https://%76elmora.radio/", "https", "velmora.radio", ""},
        Parsed{"https://velmora.radio./", "https", "velmora.radio.", ""},
        Parsed{"https://ВЕЛМОРА.рф/", "https", "xn--80adjyfmo.xn--p1ai", ""},
        Parsed{"https://xn--80ADJYFMO.xn--p1ai/", "https", "xn--80adjyfmo.xn--p1ai", ""},
        Parsed{"https://ｖｅｌｍｏｒａ.radio/", "https", "velmora.radio", ""},
        Parsed{"https://[::1]:8080/", "https", "[::1]", "8080"},
        Parsed{"https://[0:0:0:0:0:ffff:127.0.0.1]/", "https", "[::ffff:7f00:1]", ""},
        Parsed{"https://[2001:DB8:0:0:1:0:0:1]/", "https", "[2001:db8::1:0:0:1]", ""},
        Parsed{"https://0x7f.1/", "https", "127.0.0.1", ""},
        Parsed{"https://2130706433/", "https", "127.0.0.1", ""},
        Parsed{"http://velmora.localhost/index.html", "http", "velmora.localhost", ""},
        Parsed{"velmora://localhost/index.html", "velmora", "localhost", ""},
        Parsed{"Velmora://LocalHost/", "velmora", "LocalHost", ""},
        Parsed{"mailto:ada@example.org", "mailto", std::nullopt, ""},
        Parsed{"about:blank", "about", std::nullopt, ""},
        // Refused: what the standard refuses, and "file:" addresses.
        Parsed{"", std::nullopt, std::nullopt, ""},
        Parsed{"velmora.radio/", std::nullopt, std::nullopt, ""},
        Parsed{"https://", std::nullopt, std::nullopt, ""},
        Parsed{"https://user@/", std::nullopt, std::nullopt, ""},
        Parsed{"https://velmora.radio:65536/", std::nullopt, std::nullopt, ""},
        Parsed{"https://velmora.radio:44x/", std::nullopt, std::nullopt, ""},
        Parsed{"https://velmora radio/", std::nullopt, std::nullopt, ""},
        Parsed{"https://velmora%00.radio/", std::nullopt, std::nullopt, ""},
        Parsed{"https://[::1/", std::nullopt, std::nullopt, ""},
        Parsed{"https://[1::2::3]/", std::nullopt, std::nullopt, ""},
        Parsed{"https://256.0.0.1/", std::nullopt, std::nullopt, ""},
        Parsed{"https://xn--a.radio/", std::nullopt, std::nullopt, ""},
        Parsed{"file:///etc/passwd", std::nullopt, std::nullopt, ""}),
    test::CaseName());

struct Admission {
  std::string address;
  bool admitted;
};

std::string case_label(const Admission& c) { return c.address; }
void PrintTo(const Admission& c, std::ostream* os) { *os << ::testing::PrintToString(c.address); }

class StationPattern : public ::testing::TestWithParam<Admission> {};

TEST_P(StationPattern, AdmitsOnlyTheStationOverHttps) {
  const UrlPattern station("https://velmora.radio");
  EXPECT_EQ(station.matches(GetParam().address), GetParam().admitted) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, StationPattern,
    ::testing::Values(Admission{"https://velmora.radio/", true},
                      Admission{"https://velmora.radio", true},
                      Admission{"https://velmora.radio/any/path?q=1#frag", true},
                      Admission{"https://velmora.radio:8443/", true},
                      Admission{"https://listener:secret@velmora.radio/", true},
                      Admission{"HTTPS://VELMORA.RADIO/", true},
                      Admission{"http://velmora.radio/", false},
                      Admission{"wss://velmora.radio/", false},
                      Admission{"https://www.velmora.radio/", false},
                      Admission{"https://velmora.radio.evil.example/", false},
                      Admission{"https://velmora.radio@evil.example/", false},
                      Admission{"https://user@evil.example/", false},
                      Admission{"https://evil.example/?https://velmora.radio", false},
                      Admission{"https://evil.example/#https://velmora.radio/", false},
                      Admission{"https://evil.example:443/velmora.radio", false},
                      Admission{"https://velmora.radio./", false},
                      Admission{"https://xvelmora.radio/", false},
                      Admission{"velmora://localhost/", false},
                      Admission{"not an address", false}),
    test::CaseName());

TEST(UrlPattern, CanonicalizesItsFixedParts) {
  EXPECT_TRUE(UrlPattern("HTTPS://Velmora.Radio/").matches("https://velmora.radio/x"));
  EXPECT_TRUE(UrlPattern("https://[::1]").matches("https://[0::1]:9/"));
  EXPECT_TRUE(UrlPattern("https://host:443").matches("https://host/"));
  EXPECT_FALSE(UrlPattern("https://host:8443").matches("https://host/"));
  EXPECT_TRUE(UrlPattern("https://host:8443").matches("https://host:8443/"));
  EXPECT_TRUE(UrlPattern("*://host").matches("http://host:1/"));
  EXPECT_EQ(UrlPattern("https://velmora.radio").source(), "https://velmora.radio");
}

TEST(UrlPattern, RefusesWhatItCannotCompile) {
  for (const char* constructor : {"velmora.radio", "https://", "https://bad host", "https://*.velmora.radio",
                                  "https://velmora.radio/fixed/path", "https://velmora.radio?q=1",
                                  "https://user@velmora.radio", "https://velmora.radio:99999", "ht tp://x"}) {
    EXPECT_THROW(UrlPattern{constructor}, std::invalid_argument) << constructor;
  }
}

}  // namespace
}  // namespace velmora
