// Only the program and the private origin's own pages may show a page of the private origin.
#include "shell/policy/private_origin_reach.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Covers who may bring up a page of the private origin. is_private_origin_address recognises the
// origin after parsing, and PrivateOriginReach applies the rule to navigations of the top document
// and of frames. Addresses elsewhere pass freely. One on the private origin passes from a page
// already there, or when program_navigates announced it beforehand, and such an announcement is
// used up by the navigation it lets through. That memory is the state the later tests build up, so
// the order of calls in them matters.
constexpr const char* kWindowsOrigin = "http://velmora.localhost";
constexpr const char* kOffline = "http://velmora.localhost/offline.html?reason=offline&detail=Call%20us";
constexpr const char* kStationPage = "https://velmora.radio/";

// The one host the shells serve, as engines write it after their own normalisation; every
// look-alike under the same label is refused unserved.
TEST(PrivateOriginAddress, IsExactlyOneHostAfterTheParsersNormalisation) {
  struct Case {
    const char* address;
    const char* origin;
    bool ours;
  };
  // The comparison is of parsed parts: upper case and an explicit port 80 still match the http
  // origin, while a trailing dot, port 8080 or https makes another one. Text that does not parse
  // is simply not ours.
  const Case cases[] = {
      {"http://velmora.localhost/", kWindowsOrigin, true},
      {"http://velmora.localhost", kWindowsOrigin, true},
      {"http://VELMORA.LocalHost/offline.html?detail=x", kWindowsOrigin, true},
      {"http://velmora.localhost:80/assets/a.js", kWindowsOrigin, true},
      {"http://velmora.localhost./offline.html?detail=Call%20us", kWindowsOrigin, false},
      {"http://velmora.localhostx/offline.html", kWindowsOrigin, false},
      {"http://velmora.x.localhost/", kWindowsOrigin, false},
      {"http://velmora.localhost.example/", kWindowsOrigin, false},
      {"http://velmora.localhost:8080/", kWindowsOrigin, false},
      {"https://velmora.localhost/", kWindowsOrigin, false},
      {"http://velmora./", kWindowsOrigin, false},
      {"not an address", kWindowsOrigin, false},
      {"velmora://localhost/offline.html", "velmora://localhost", true},
      {"velmora://localhost", "velmora://localhost", true},
      {"velmora://localhost./", "velmora://localhost", false},
      {"velmora://evil/offline.html", "velmora://localhost", false},
      {"velmora://velmora.localhost/", "velmora://localhost", false},
      {"velmora://localhost:1/", "velmora://localhost", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_private_origin_address(c.address, c.origin), c.ours) << c.address;
}

TEST(PrivateOriginReach, ATopLevelNavigationReachesItOnlyFromTheProgramOrItsOwnPages) {
  struct Case {
    const char* target;
    const char* current;
    bool redirected;
    bool allowed;
  };
  // The target is judged first: a look-alike host, another port or https is not the private
  // origin, so the station's page may go there. A user name in front of the host does not hide the
  // private origin.
  const Case cases[] = {
      {kStationPage, kWindowsOrigin, false, true},              // the start page goes on to the station
      {"https://elsewhere.example/", kStationPage, true, true},
      {kOffline, kStationPage, false, false},            // the station's page, with its own words
      {kOffline, "https://elsewhere.example/", false, false},
      {"HTTP://VELMORA.LOCALHOST:80/offline.html", kStationPage, false, false},
      {"http://user@velmora.localhost/offline.html", kStationPage, false, false},
      {kOffline, "about:blank", false, false},
      {kOffline, "http://velmora.localhost/offline.html?attempt=1", false, true},  // its own retry
      {kOffline, "http://velmora.localhost/", true, false},  // no server may redirect there
      {"http://velmora.localhost.example/", kStationPage, false, true},
      {"http://velmora.localhost:8080/", kStationPage, false, true},
      {"https://velmora.localhost/", kStationPage, false, true},
  };
  for (const Case& each : cases) {
    // A fresh object for each row has no announced navigation, so the result rests on the row's
    // three values alone.
    PrivateOriginReach reach(kWindowsOrigin);
    EXPECT_EQ(reach.top_may_go(each.target, each.current, each.redirected), each.allowed)
        << each.target << " from " << each.current << (each.redirected ? " (redirected)" : "");
  }
}

TEST(PrivateOriginReach, TheProgramsOwnNavigationIsLetThroughOnceWhateverPageIsShown) {
  PrivateOriginReach reach(kWindowsOrigin);
  // Two announcements are pending at once, and the checks below take them in the opposite order,
  // so they are not a queue that must be used from the front.
  reach.program_navigates(kWindowsOrigin);
  reach.program_navigates(kOffline);
  reach.program_navigates(kStationPage);  // not the private origin's: nothing to remember

  EXPECT_FALSE(reach.top_may_go("http://velmora.localhost/offline.html?reason=other", kStationPage, false))
      << "only the very address the program asked for";
  // A refused redirect must not use up the announcement, since the next line still relies on it.
  EXPECT_FALSE(reach.top_may_go(kOffline, kStationPage, true)) << "a redirect is the server's";
  EXPECT_TRUE(reach.top_may_go(kOffline, kStationPage, false));
  EXPECT_FALSE(reach.top_may_go(kOffline, kStationPage, false)) << "once";
  // The origin was announced without a trailing slash and is asked for with one, so the two forms
  // have to compare equal.
  EXPECT_TRUE(reach.top_may_go("http://velmora.localhost/", "about:blank", false))
      << "the engine reports the bare origin with its root path";
}

TEST(PrivateOriginReach, TheProgramsUnannouncedNavigationsAreBounded) {
  PrivateOriginReach reach(kWindowsOrigin);
  // None of these is followed by its navigation, so they pile up. The oldest are dropped first:
  // attempt 0 is gone while attempt 99 still passes.
  for (int i = 0; i < 100; ++i) reach.program_navigates("http://velmora.localhost/offline.html?attempt=" + std::to_string(i));
  EXPECT_FALSE(reach.top_may_go("http://velmora.localhost/offline.html?attempt=0", kStationPage, false)) << "forgotten";
  EXPECT_TRUE(reach.top_may_go("http://velmora.localhost/offline.html?attempt=99", kStationPage, false));
}

TEST(PrivateOriginReach, AFrameReachesItOnlyInsideAPageOfItsOwn) {
  PrivateOriginReach reach(kWindowsOrigin);
  reach.program_navigates(kOffline);
  // The same address was announced just above, yet a frame may not use it.
  EXPECT_FALSE(reach.frame_may_go(kOffline, kStationPage)) << "the program's own navigations are of the top document";
  EXPECT_FALSE(reach.frame_may_go(kOffline, "https://elsewhere.example/"));
  EXPECT_TRUE(reach.frame_may_go(kOffline, "http://velmora.localhost/index.html"));
  // The rule guards the private origin only, so a foreign frame in the station's page is left
  // alone.
  EXPECT_TRUE(reach.frame_may_go("https://ads.example/frame.html", kStationPage));
}

}  // namespace
}  // namespace velmora
