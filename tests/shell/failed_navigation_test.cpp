// Whether a failed navigation of the window brings the offline page, and what a file in place of
// the station does: the engine's facts in, the decision out.
#include "shell/policy/failed_navigation.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using V = FailedNavigationVerdict;

// Tests two decisions about navigations that did not end in a page. judge_failed_navigation weighs
// a set of facts about a failure and is asked twice, at once and after a grace period, because a
// download may still explain why no page came. judge_own_page_download decides whether a file
// received in place of the station earns one more try or the offline page. Both are checked as
// tables of facts and verdicts.
TEST(FailedNavigation, OnlyTheLatestFailureWithNothingOnScreenBringsTheOfflinePage) {
  struct Case {
    const char* name;
    // Facts not named in a row stay false, so {} is a failure about which nothing special is
    // known.
    FailedNavigation facts;
    V at_once;
    V after_grace;
  };
  // Being superseded, cancelled by the program, or at a private address outweighs an error page:
  // the window is left alone. Otherwise an error page brings the offline page at once. With
  // neither, the verdict is to wait; after the grace period the offline page comes only if no
  // earlier page is still shown and the address did not just download.
  const Case cases[] = {
      {"the engine's error page", {.error_page = true}, V::offline_page, V::offline_page},
      {"no page yet: a download may still come", {}, V::wait_for_download, V::offline_page},
      {"superseded by the listener's next page", {.superseded = true, .error_page = true}, V::leave, V::leave},
      {"superseded without a page", {.superseded = true}, V::leave, V::leave},
      {"cancelled by the program or a download", {.ours = true, .error_page = true}, V::leave, V::leave},
      {"a committed page that stopped itself (status 0)", {.committed_document = true}, V::leave, V::leave},
      {"nothing committed over a page of the web", {.page_before_still_shown = true}, V::wait_for_download, V::leave},
      {"the error page over a page of the web", {.page_before_still_shown = true, .error_page = true}, V::offline_page,
       V::offline_page},
      {"a page of ours", {.error_page = true, .private_address = true}, V::leave, V::leave},
      {"an address that downloaded a moment ago", {.recently_downloaded = true}, V::wait_for_download, V::leave},
      {"the error page of an address that downloaded a moment ago", {.error_page = true, .recently_downloaded = true},
       V::offline_page, V::offline_page},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    // The second argument tells whether the grace period is over.
    EXPECT_EQ(judge_failed_navigation(each.facts, false), each.at_once);
    EXPECT_EQ(judge_failed_navigation(each.facts, true), each.after_grace);
  }
}

TEST(FailedNavigation, AFileInPlaceOfTheStationGoesThereAgainOnlyOnceAndOnlyForAnotherAddress) {
  constexpr const char* kStationAddress = "https://velmora.radio/";
  struct Case {
    const char* downloaded;
    bool tried_again;
    OwnPageDownloadAction expected;
  };
  // Letter case in scheme and host, a missing final slash and a fragment do not make another
  // address, so going there again would only fetch the same file. A different path such as
  // /index.php does, and earns one new try; once that is spent, the offline page follows whatever
  // the address.
  const Case cases[] = {
      {"https://velmora.radio/", false, OwnPageDownloadAction::offline_page},
      {"HTTPS://Velmora.Radio", false, OwnPageDownloadAction::offline_page},
      {"https://velmora.radio/#now", false, OwnPageDownloadAction::offline_page},
      {"https://velmora.radio/index.php", false, OwnPageDownloadAction::station_again},
      {"https://portal.example/login.bin", false, OwnPageDownloadAction::station_again},
      {"https://velmora.radio/index.php", true, OwnPageDownloadAction::offline_page},
      {"https://velmora.radio/", true, OwnPageDownloadAction::offline_page},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.downloaded);
    EXPECT_EQ(judge_own_page_download(each.downloaded, kStationAddress, each.tried_again), each.expected);
  }
}

}  // namespace
}  // namespace velmora
