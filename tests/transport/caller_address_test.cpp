// The calling page's address from the engine's report, and how the bridge then classifies it.
#include "bridge/transport/caller_address.hpp"

#include "bridge/acl/origin_classifier.hpp"
#include "bridge/acl/url_pattern.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Each row pairs an engine report, an origin and an address, with the address text expected from
// calling_page_address and with how that text is then classified. The address is kept whole only
// when it belongs to the reported origin; otherwise the origin with a slash stands in for it. An
// origin that is opaque, empty or more than a bare lower-case origin gives the text null, which
// counts neither as local nor as the station. Classifying the result in the same loop ties the
// text to the permissions that depend on it.
struct AddressCase {
  std::string_view what;
  FrameReport frame;
  std::string_view address;
  bool station;
  bool local;
};

TEST(CallerAddress, TheEngineReportedOriginDecidesTheAddressFillsIn) {
  const OriginClassifier classifier("velmora://localhost");
  // The pattern names no port, and the row on port 8443 is still expected to match; plain http is
  // not.
  const UrlPattern station("https://station.example");
  // The sandboxed rows show why the address alone cannot decide: it names the station or the start
  // page, yet the origin is null and the frame gets neither standing.
  const AddressCase cases[] = {
      {"a station page", {"https://station.example", "https://station.example/listen?x=1#y"},
       "https://station.example/listen?x=1#y", true, false},
      {"the start page", {"velmora://localhost", "velmora://localhost/"}, "velmora://localhost/", false, true},
      {"about:blank made by the station", {"https://station.example", "about:blank"},
       "https://station.example/", true, false},
      {"srcdoc made by the station", {"https://station.example", "about:srcdoc"},
       "https://station.example/", true, false},
      {"blob: of the station", {"https://station.example", "blob:https://station.example/1-2"},
       "https://station.example/", true, false},
      {"about:blank made by another site", {"https://other.example", "about:blank"},
       "https://other.example/", false, false},
      {"a sandboxed station page", {"null", "https://station.example/"}, "null", false, false},
      {"a data: frame", {"null", "data:text/html,<p>x"}, "null", false, false},
      {"a sandboxed start page", {"null", "velmora://localhost/"}, "null", false, false},
      {"no origin", {"", "https://station.example/"}, "null", false, false},
      {"an address outside its origin", {"https://other.example", "https://station.example/"},
       "https://other.example/", false, false},
      {"another port", {"https://station.example:8443", "https://station.example/"},
       "https://station.example:8443/", true, false},
      {"plain http", {"http://station.example", "http://station.example/"}, "http://station.example/",
       false, false},
      {"an origin with a path", {"https://station.example/x", "https://station.example/x"}, "null",
       false, false},
      {"an origin with credentials", {"https://a@station.example", "https://station.example/"}, "null",
       false, false},
      {"an address with credentials", {"https://station.example", "https://a@station.example/"},
       "https://station.example/", true, false},
      {"an origin in capitals", {"HTTPS://STATION.EXAMPLE", "https://station.example/"}, "null", false,
       false},
  };
  for (const AddressCase& c : cases) {
    const std::string address = calling_page_address(c.frame);
    EXPECT_EQ(address, c.address) << c.what;
    const CallOrigin origin = classifier.classify(address);
    EXPECT_EQ(origin.is_local(), c.local) << c.what;
    // The url can be absent, so it is tested before it is dereferenced; an absent one counts as no
    // match.
    EXPECT_EQ(origin.url && station.matches(*origin.url), c.station) << c.what;
  }
}

}  // namespace
}  // namespace velmora
