// Whether a failed navigation of the window brings the offline page, and what the window does when
// one of its own pages' navigations to the station turns into a file: the facts a backend reads
// from its engine's events in, one decision out.
#pragma once

#include <string_view>

namespace velmora {

// What the engine's events said of one navigation of the window that ended unsuccessfully.
struct FailedNavigation {
  // Another navigation of the window started after it: "navigating away before the original
  // navigation completed" is one of the unsuccessful results an engine reports (WebView2.idl,
  // IsSuccess), and the page the listener went to is not the failed one's to cover.
  bool superseded = false;
  // The program cancelled it, or it turned into a download.
  bool ours = false;
  // A document of its own, not an error page, was committed and the navigation ended as aborted:
  // the server answered and the page ended its own loading (window.stop(), whose HttpStatusCode
  // may be 0 as well as 200); the listener sees that page.
  bool committed_document = false;
  // Nothing at all was committed for it, and the page it started from is a page of the web: the
  // listener still sees that page, which plays on (a link that answered 204, a download whose
  // announcement never came).
  bool page_before_still_shown = false;
  // The engine committed its error page for it: a failure for sure, no download to wait for.
  bool error_page = false;
  // The failed address is one of the program's own pages: answering it with another could loop.
  bool private_address = false;
  // Its address turned into a download a moment ago: once the grace passed without a download of
  // its own, the failure was most likely that download's.
  bool recently_downloaded = false;
};

enum class FailedNavigationVerdict {
  leave,              // nothing to do: the page on screen stays
  offline_page,       // the offline page in the failed navigation's place, now
  wait_for_download,  // no page of the engine's yet: a download may still be announced for it
};

// For a failure whose cause is a lost network, server or certificate (a cancel is no failure).
// `grace_passed` is true when the verdict is asked again after waiting for the download.
[[nodiscard]] FailedNavigationVerdict judge_failed_navigation(const FailedNavigation& failed, bool grace_passed);

// A navigation that one of the program's own pages (the start page, the offline page) started
// turned into a download of `downloaded`.
enum class OwnPageDownloadAction {
  // Go to the station's address once more: the file came from elsewhere (a redirect, a
  // portal's page), and the station may answer with its page this time.
  station_again,
  // The offline page, saying the station's address answered with a file; it tries again later.
  offline_page,
};

// `station_tried_again` is whether this episode (the failures since the last page that loaded)
// already went to the station once more after a file: it does so at most once, so a station
// that always answers with a file never makes the window knock at it without a pause.
[[nodiscard]] OwnPageDownloadAction judge_own_page_download(std::string_view downloaded, std::string_view station,
                                                            bool station_tried_again);

}  // namespace velmora
