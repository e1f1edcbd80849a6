// When the window shows the offline page, what it says, and the address that carries it there.
#include "shell/policy/offline_page.hpp"
#include "tests/shell/test_addresses.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Checks the decisions around the offline page and the address that carries them. offline_reason
// turns a load failure and the desktop's network flag into a reason, or into nothing when no page
// is due. offline_page_address packs that reason, the failed address, the error text and an
// attempt number into a query, and next_offline_attempt reads the number back from the address
// shown. The last two tests cover which addresses belong to the private origin and how an address
// is quoted inside a script.
TEST(OfflineReason, FollowsTheCauseAndWhatTheDesktopSaysOfTheNetwork) {
  using C = LoadFailureCause;
  using R = OfflineReason;
  struct Case {
    C cause;
    bool network;
    std::optional<R> reason;
  };
  const Case cases[] = {
      {C::name_not_resolved, false, R::offline},
      {C::name_not_resolved, true, R::unreachable},
      {C::network_unreachable, false, R::offline},
      {C::network_unreachable, true, R::unreachable},
      {C::connection_lost, true, R::unreachable},
      {C::other, false, R::offline},
      // A refusal is an answer: the network works whatever the desktop says.
      {C::connection_refused, false, R::unreachable},
      {C::certificate_refused, false, R::certificate},
      {C::certificate_refused, true, R::certificate},
      {C::cancelled, false, std::nullopt},
      {C::cancelled, true, std::nullopt},
  };
  // The network flag only chooses between offline and unreachable: an unresolved name gives
  // offline with false and unreachable with true, while certificate and cancelled rows come out
  // the same either way.
  for (const Case& c : cases) {
    EXPECT_EQ(offline_reason({c.cause, std::string(kStation), "x"}, c.network), c.reason)
        << static_cast<int>(c.cause) << " network " << c.network;
  }
}

TEST(OfflineReason, OnlyWebAddressesGetThePage) {
  // The flag is false here, which gives a web address the reason offline, so an empty result is
  // down to the address alone. The offline page's own address is in the list, so its failure leads
  // to no second page.
  for (const std::string_view address :
       {"velmora://localhost/", "velmora://localhost/offline.html?reason=offline", "file:///etc/",
        "about:blank", "", "javascript:alert(1)"}) {
    EXPECT_EQ(offline_reason({LoadFailureCause::name_not_resolved, std::string(address), ""}, false),
              std::nullopt)
        << address;
  }
  EXPECT_EQ(offline_reason({LoadFailureCause::name_not_resolved, "http://velmora.radio/a", ""}, true),
            OfflineReason::unreachable);
}

TEST(OfflinePageAddress, CarriesEveryValuePercentEncodedSoNoneCanAddAParameter) {
  const LoadFailure failure{LoadFailureCause::name_not_resolved,
                            "https://velmora.radio/live?a=1&reason=certificate#x",
                            "Error resolving “velmora.radio”: <b>Name</b> & 100%"};
  // Encoding works byte by byte: the opening curly quote is three UTF-8 bytes and becomes
  // %E2%80%9C. The target's own "&reason=certificate" turns into %26reason%3Dcertificate, which
  // leaves offline as the one reason in the query.
  EXPECT_EQ(offline_page_address(kOrigin, OfflineReason::offline, failure, 2),
            "velmora://localhost/offline.html?reason=offline"
            "&target=https%3A%2F%2Fvelmora.radio%2Flive%3Fa%3D1%26reason%3Dcertificate%23x"
            "&detail=Error%20resolving%20%E2%80%9Cvelmora.radio%E2%80%9D%3A%20%3Cb%3EName%3C%2Fb%3E"
            "%20%26%20100%25"
            "&attempt=2");
  // An empty detail and a zero attempt are still written out.
  EXPECT_EQ(offline_page_address(kOrigin, OfflineReason::certificate,
                                 {LoadFailureCause::certificate_refused, "https://a.b/", ""}, 0),
            "velmora://localhost/offline.html?reason=certificate&target=https%3A%2F%2Fa.b%2F"
            "&detail=&attempt=0");
}

TEST(NextOfflineAttempt, CountsFailuresInARowOnTheOfflinePageOnly) {
  const std::string shown = offline_page_address(
      kOrigin, OfflineReason::unreachable, {LoadFailureCause::connection_refused, "https://a.b/", ""}, 3);
  EXPECT_EQ(next_offline_attempt(shown, kOrigin), 4);
  EXPECT_EQ(next_offline_attempt("velmora://localhost", kOrigin), 0);            // the start page
  EXPECT_EQ(next_offline_attempt(std::string(kStation), kOrigin), 0);            // a station page
  EXPECT_EQ(next_offline_attempt("https://x/offline.html?attempt=7", kOrigin), 0);
  // On the offline page a missing or unusable number counts as 0, so the next attempt is 1. The
  // same holds below for a number in the fragment, for text, for a negative and for one too large
  // for a 32-bit int.
  EXPECT_EQ(next_offline_attempt("velmora://localhost/offline.html", kOrigin), 1);
  EXPECT_EQ(next_offline_attempt("velmora://localhost/offline.htmlx?attempt=3", kOrigin), 0);
  EXPECT_EQ(next_offline_attempt("velmora://localhost/offline.html#attempt=3", kOrigin), 1);
  EXPECT_EQ(next_offline_attempt("velmora://localhost/offline.html?attempt=x", kOrigin), 1);
  EXPECT_EQ(next_offline_attempt("velmora://localhost/offline.html?attempt=-4", kOrigin), 1);
  EXPECT_EQ(next_offline_attempt("velmora://localhost/offline.html?attempt=99999999999", kOrigin), 1);
  EXPECT_EQ(next_offline_attempt("velmora://localhost/offline.html?attempt=100", kOrigin), 100);
  // The value ends at the fragment, so 5 is read and 6 returned.
  EXPECT_EQ(next_offline_attempt("velmora://localhost/offline.html?a=1&attempt=5#f", kOrigin), 6);
}

TEST(IsPrivatePage, TheOriginItselfOrAPathOfItNotALookalikeHost) {
  EXPECT_TRUE(is_private_page("velmora://localhost", kOrigin));
  EXPECT_TRUE(is_private_page("velmora://localhost/", kOrigin));
  EXPECT_TRUE(is_private_page("velmora://localhost/offline.html?x", kOrigin));
  // This host begins with the whole origin text, so a bare prefix comparison would accept it; the
  // origin must be followed by a slash or the end.
  EXPECT_FALSE(is_private_page("velmora://localhost.evil/", kOrigin));
  EXPECT_FALSE(is_private_page("velmora://localhostx", kOrigin));
  EXPECT_FALSE(is_private_page(kStation, kOrigin));
  EXPECT_FALSE(is_private_page("", kOrigin));
}

TEST(ReplaceLocationScript, TheAddressIsOneStringLiteral) {
  EXPECT_EQ(replace_location_script("velmora://localhost/offline.html?a=%22"),
            R"(location.replace("velmora://localhost/offline.html?a=%22");)");
  // The quote gains a backslash, so it cannot end the literal early. The expected text is a raw
  // string, so U+2028 must come out as the six characters of its escape.
  EXPECT_EQ(replace_location_script("a\");alert(1);//\u2028"),
            R"(location.replace("a\");alert(1);//\u2028");)");
}

}  // namespace
}  // namespace velmora
