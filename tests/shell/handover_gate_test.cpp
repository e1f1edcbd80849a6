// The engine's downloads and new-window requests reach the system only with a gesture, within the
// opener's scope, downloads only from a trusted top-level page, and at a bounded rate.
#include "shell/common/handover_gate.hpp"

#include "bridge/app_modules.hpp"
#include "tests/bridge/recording_opener.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora {
namespace {

using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kShowsPage = "https://velmora.radio/shows";
constexpr std::string_view kStartPage = "velmora://localhost/";
constexpr std::string_view kOtherSite = "https://evil.example/";

struct Desk {
  testing::RecordingOpener system;
  ModuleRegistry modules = make_app_module_registry({{"shell", {{"open", true}}}}, system.opener());
  Clock::time_point now{};
  HandoverGate gate{modules,
                    [](std::string_view page) { return page.starts_with("https://velmora.radio/") ||
                                                       page.starts_with("velmora://localhost/"); },
                    [this] { return now; }};
};

HandoverRequest download(std::string_view address, bool gesture = true, bool top = true,
                         std::string_view page = kShowsPage) {
  return {HandoverKind::download, address, gesture, top, page};
}

HandoverRequest new_window(std::string_view address, bool gesture = true, bool top = false,
                           std::string_view page = kOtherSite) {
  return {HandoverKind::new_window, address, gesture, top, page};
}

TEST(HandoverGate, DecidesEachRequestByTheOneRule) {
  struct Case {
    const char* what;
    HandoverRequest request;
    HandoverOutcome outcome;
  };
  const Case cases[] = {
      {"clicked download on the station", download("https://velmora.radio/show.mp3"), HandoverOutcome::handed_over},
      {"clicked download on the start page", download("https://velmora.radio/a.mp3", true, true, kStartPage),
       HandoverOutcome::handed_over},
      {"scripted download", download("https://velmora.radio/show.mp3", false), HandoverOutcome::no_gesture},
      {"a frame's download", download("https://ads.example/x.exe", true, false), HandoverOutcome::from_a_frame},
      {"download on another site", download("https://evil.example/x.exe", true, true, kOtherSite),
       HandoverOutcome::untrusted_page},
      {"download of a mail address", download("mailto:ada@example.org"), HandoverOutcome::not_opened},
      {"download outside the scope", download("https://x"), HandoverOutcome::not_opened},
      {"download failing the screen", download("https://velmora.radio/a\x01/b"), HandoverOutcome::not_opened},
      {"clicked new window from any frame of any site", new_window("https://example.org/news"),
       HandoverOutcome::handed_over},
      {"clicked mail window", new_window("mailto:ada@example.org"), HandoverOutcome::handed_over},
      {"window.open without a gesture", new_window("https://example.org/ad", false), HandoverOutcome::no_gesture},
      {"new window of a file", new_window("file:///etc/passwd"), HandoverOutcome::not_opened},
      {"new window of a script address", new_window("javascript:alert(1)"), HandoverOutcome::not_opened},
      {"new window of nothing", new_window(""), HandoverOutcome::not_opened},
  };
  for (const Case& c : cases) {
    Desk desk;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(desk.gate.hand_over(c.request), c.outcome) << c.what;
    const std::string line = ::testing::internal::GetCapturedStderr();
    const bool opened = c.outcome == HandoverOutcome::handed_over;
    EXPECT_EQ(desk.system.requests->size(), opened ? 1u : 0u) << c.what;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), opened ? 0 : 1) << c.what << ": " << line;
  }
}

TEST(HandoverGate, HandsOverAFewInTenSecondsAndNoMore) {
  Desk desk;
  for (std::size_t i = 0; i < kMaxHandovers; ++i) {
    EXPECT_EQ(desk.gate.hand_over(new_window("https://example.org/a")), HandoverOutcome::handed_over);
    desk.now += seconds(1);
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(desk.gate.hand_over(download("https://velmora.radio/b.mp3")), HandoverOutcome::too_many);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("too many"));
  desk.now += seconds(7);  // ten seconds after the first
  EXPECT_EQ(desk.gate.hand_over(download("https://velmora.radio/b.mp3")), HandoverOutcome::handed_over);
  EXPECT_EQ(desk.system.requests->size(), kMaxHandovers + 1);
}

TEST(HandoverGate, RequestsRefusedForOtherReasonsUseNoneOfTheRate) {
  Desk desk;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 8; ++i) (void)desk.gate.hand_over(download("https://velmora.radio/s.mp3", false));
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(desk.gate.hand_over(download("https://velmora.radio/s.mp3")), HandoverOutcome::handed_over);
}

TEST(HandoverGate, TheRefusalLineQuotesOnlyAShortPrintablePiece) {
  Desk desk;
  const std::string address = "https://evil.example/\x1b]0;pwned\x07" + std::string(4000, 'a');
  ::testing::internal::CaptureStderr();
  (void)desk.gate.hand_over(new_window(address, false));
  const std::string line = ::testing::internal::GetCapturedStderr();
  EXPECT_LT(line.size(), 300u);
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  EXPECT_EQ(line.find('\x07'), std::string::npos);
  EXPECT_THAT(line, ::testing::HasSubstr("no user gesture"));
}

}  // namespace
}  // namespace velmora
