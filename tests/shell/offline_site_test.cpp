// The offline page's address says when the failed site is not the station.
#include "shell/policy/offline_site.hpp"
#include "tests/shell/test_addresses.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Holds offline_page_address_for_site against offline_page_address for the same failure: the
// result must begin with the plain address and end in the site marker exactly when the failed
// address is off the station's origin.
TEST(OfflineSite, MarksEveryFailedAddressOffTheStationsOrigin) {
  struct Case {
    const char* address;
    bool other;
  };
  // Host case and the default port 443 do not change the origin. Another scheme, port or host
  // does, and so does a user name before the host.
  const Case cases[] = {
      {"https://velmora.radio/", false},
      {"https://velmora.radio/live?x=1#a", false},
      {"https://VELMORA.radio/", false},
      {"https://velmora.radio:443/", false},
      {"https://example.org/", true},
      {"http://velmora.radio/", true},
      {"https://velmora.radio:8443/", true},
      {"https://velmora.radio.example.org/", true},
      {"https://user@velmora.radio/", true},
  };
  for (const Case& c : cases) {
    const std::string page = offline_page_address_for_site("velmora://localhost", kStation, OfflineReason::unreachable,
                                                           {LoadFailureCause::other, c.address, "d"}, 0);
    EXPECT_EQ(page.ends_with("&site=other"), c.other) << c.address;
    // The marker may only be appended, which keeps the other parameters as they were.
    EXPECT_TRUE(page.starts_with(offline_page_address("velmora://localhost", OfflineReason::unreachable,
                                                      {LoadFailureCause::other, c.address, "d"}, 0)))
        << c.address;
  }
}

}  // namespace
}  // namespace velmora
