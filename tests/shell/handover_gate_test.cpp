// The engine's downloads and new-window requests reach the system only with a gesture, within the
// opener's scope, downloads only from a trusted top-level page, and at a bounded rate.
#include "shell/policy/handover_gate.hpp"

#include "shell/policy/budgeted_opener.hpp"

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

// The opener behind the budget, as both shells register it.
ModuleRegistry budgeted(ModuleRegistry modules, std::shared_ptr<HandoverBudget> budget) {
  put_opener_behind_budget(modules, std::move(budget));
  return modules;
}

struct Desk {
  testing::RecordingOpener system;
  Clock::time_point now{};
  std::shared_ptr<HandoverBudget> budget = std::make_shared<HandoverBudget>([this] { return now; });
  ModuleRegistry modules = budgeted(make_app_module_registry({{"shell", {{"open", true}}}}, system.opener()), budget);
  HandoverGate gate{modules,
                    [](std::string_view page) { return page.starts_with("https://velmora.radio/") ||
                                                       page.starts_with("velmora://localhost/"); }};

  // A page's own "plugin:shell|open", as the dispatcher hands it to the module.
  Reply page_open(std::string_view page, std::optional<std::string> top = std::nullopt,
                  nlohmann::json arguments = {{"path", "https://example.org/page"}}, bool activated = false) {
    CommandCall call;
    call.user_activation = activated;
    call.cmd = "open";
    call.payload = std::move(arguments);
    call.page_address = std::string(page);
    call.top_page_address = std::move(top);
    Reply settled;
    Responder responder([&settled](const Reply& reply) { settled = reply; });
    modules.find("shell")->handle(call, responder);
    return settled;
  }
};

HandoverRequest download(std::string_view address, bool gesture = true, bool top = true,
                         std::string_view page = kShowsPage) {
  return {HandoverKind::download, address, gesture, top, page};
}

HandoverRequest new_window(std::string_view address, bool gesture = true, bool top = false,
                           std::string_view page = kOtherSite, std::string_view maker = {}) {
  return {HandoverKind::new_window, address, gesture, top, page, maker};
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
      {"download of a mail address", download("mailto:ada@example.org"), HandoverOutcome::not_a_web_address},
      // The engine gives these no Referer, so they look as if no document of the page made them.
      {"the page's clicked data: download", download("data:text/plain,hi", true, false),
       HandoverOutcome::not_a_web_address},
      {"the page's clicked blob: download", download("blob:https://velmora.radio/5c1b", true, false),
       HandoverOutcome::not_a_web_address},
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
    EXPECT_EQ(desk.gate.hand_over(download("https://velmora.radio/a.mp3")), HandoverOutcome::handed_over);
    desk.now += seconds(1);
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(desk.gate.hand_over(download("https://velmora.radio/b.mp3")), HandoverOutcome::too_many);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("in the last 10 seconds"));
  // The station's own opens draw from the same budget as its downloads.
  EXPECT_EQ(std::get<nlohmann::json>(desk.page_open(kShowsPage).value), kOverBudgetText);
  desk.now += seconds(7);  // ten seconds after the first
  EXPECT_EQ(desk.gate.hand_over(download("https://velmora.radio/b.mp3")), HandoverOutcome::handed_over);
  EXPECT_EQ(desk.system.requests->size(), kMaxHandovers + 1);
}

// Only what would leave for the system spends: calls refused for their arguments or their scope
// (a page trying its addresses out, say) leave the budget whole.
TEST(HandoverGate, ACallRefusedBeforeItOpensSpendsNothing) {
  Desk desk;
  const nlohmann::json refused[] = {nlohmann::json::object(), {{"path", 5}}, {{"path", "ftp://example.org/"}},
                                    {{"path", "https://example.org/"}, {"with", "Edge"}}};
  for (int round = 0; round < 2; ++round) {
    for (const nlohmann::json& arguments : refused) {
      EXPECT_EQ(desk.page_open(kShowsPage, std::nullopt, arguments).outcome, Reply::Outcome::failure) << arguments;
    }
  }
  for (std::size_t i = 0; i < kMaxHandovers; ++i) {
    EXPECT_EQ(desk.page_open(kShowsPage).outcome, Reply::Outcome::success);
  }
  EXPECT_EQ(std::get<nlohmann::json>(desk.page_open(kShowsPage).value), kOverBudgetText);
  EXPECT_EQ(desk.system.requests->size(), kMaxHandovers);
}

// One budget per top-level page and calling origin: an advertisement's frame, its unnamed frames'
// new windows, another page and the station's own opens each spend their own, at the same moment.
TEST(HandoverGate, EachTopLevelPageAndCallerHasABudgetOfItsOwn) {
  Desk desk;
  const std::string station = std::string(kShowsPage);
  for (std::size_t i = 0; i < kMaxHandovers; ++i) {
    EXPECT_EQ(desk.page_open("https://ads.example/frame", station).outcome, Reply::Outcome::success);
    EXPECT_EQ(desk.gate.hand_over(new_window("https://example.org/w", true, false, kShowsPage)),
              HandoverOutcome::handed_over);
  }
  EXPECT_EQ(desk.page_open("https://ads.example/other-frame", station).outcome, Reply::Outcome::failure);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(desk.gate.hand_over(new_window("https://example.org/w", true, false, kShowsPage)), HandoverOutcome::too_many);
  (void)::testing::internal::GetCapturedStderr();
  // The station's page itself, and the same advertisement on another page, still may.
  EXPECT_EQ(desk.gate.hand_over(download("https://velmora.radio/show.mp3")), HandoverOutcome::handed_over);
  EXPECT_EQ(desk.page_open(kShowsPage).outcome, Reply::Outcome::success);
  EXPECT_EQ(desk.page_open("https://ads.example/frame", "https://elsewhere.example/").outcome, Reply::Outcome::success);
  // Opens without a click, ten in a burst as a page can make them: three go through.
  std::size_t opened = 0;
  for (int i = 0; i < 10; ++i) opened += desk.page_open("velmora://localhost/").outcome == Reply::Outcome::success;
  EXPECT_EQ(opened, kMaxHandovers);
}

// The listener's clicks and keys are never refused for a page's count: each gives one hand-over,
// to a request of the clicked document's origin that the engine says an activation made, and the
// rest of what a click's handler asks for draws from the budget with what scripts open on their own.
TEST(HandoverGate, EachListenerActivationGivesOneHandOverAndNoBudgetRefusesIt) {
  const std::string station = std::string(kShowsPage);
  const std::string ad_frame = "https://ads.example/frame";
  struct HandoverStep {
    const char* what;
    enum { click, ad_click, open, ad_open, window, ad_window } kind;
    bool activated;  // the engine's word on the request
    bool opens;
  };
  const HandoverStep steps[] = {
      // The station's script opens on its own until its budget is spent.
      {"script open 1", HandoverStep::open, false, true},
      {"script open 2", HandoverStep::open, false, true},
      {"script open 3", HandoverStep::open, false, true},
      {"script open 4", HandoverStep::open, false, false},
      // Five clicks on five links, quicker than their calls arrive: each opens, the budget spent.
      {"click 1", HandoverStep::click, false, false}, {"click 2", HandoverStep::click, false, false},
      {"click 3", HandoverStep::click, false, false}, {"click 4", HandoverStep::click, false, false},
      {"click 5", HandoverStep::click, false, false},
      {"link 1", HandoverStep::open, true, true}, {"link 2", HandoverStep::open, true, true}, {"link 3", HandoverStep::open, true, true},
      {"link 4", HandoverStep::open, true, true}, {"link 5", HandoverStep::open, true, true},
      // One click, two hand-overs from its handler: the second is the script's.
      {"click 6", HandoverStep::click, false, false}, {"link 6", HandoverStep::open, true, true},
      {"a second open from the same click", HandoverStep::open, true, false},
      {"a window from the same click", HandoverStep::window, true, false},
      // The engine's word alone, with no listener input behind it, is a script's.
      {"activated open with no click", HandoverStep::open, true, false},
      // A click in an advertisement whose handler opens three windows: one is the click's, the
      // others spend the advertisement's budget, not the station's.
      {"click in the ad", HandoverStep::ad_click, false, false},
      // The station's share button, clicked before the advertisement's windows arrive.
      {"click on share", HandoverStep::click, false, false},
      {"ad window 1", HandoverStep::ad_window, true, true},
      {"ad window 2", HandoverStep::ad_window, true, true},
      {"ad window 3", HandoverStep::ad_window, true, true},
      {"ad window 4", HandoverStep::ad_window, true, true},
      {"ad window 5", HandoverStep::ad_window, true, false},
      {"ad open", HandoverStep::ad_open, false, false},
      // ... still opens on the listener's click, which nothing else took.
      {"script open while the click is fresh", HandoverStep::open, false, false},
      {"share window", HandoverStep::window, true, true},
  };
  Desk desk;
  // Clicks long past give nothing.
  desk.budget->listener_acted("https://velmora.radio");
  desk.now += seconds(10);
  for (const HandoverStep& step : steps) {
    bool opened = false;
    ::testing::internal::CaptureStderr();
    switch (step.kind) {
      case HandoverStep::click:
      case HandoverStep::ad_click:
        desk.budget->listener_acted(step.kind == HandoverStep::click ? "https://velmora.radio" : "https://ads.example");
        (void)::testing::internal::GetCapturedStderr();
        continue;
      case HandoverStep::open:
        opened = desk.page_open(station, std::nullopt, {{"path", "https://example.org/page"}}, step.activated)
                     .outcome == Reply::Outcome::success;
        break;
      case HandoverStep::ad_open:
        opened = desk.page_open(ad_frame, station, {{"path", "https://example.org/page"}}, step.activated)
                     .outcome == Reply::Outcome::success;
        break;
      case HandoverStep::window:
        opened = desk.gate.hand_over(new_window("https://example.org/w", step.activated, false, kShowsPage,
                                                "https://velmora.radio")) == HandoverOutcome::handed_over;
        break;
      case HandoverStep::ad_window:
        opened = desk.gate.hand_over(new_window("https://example.org/w", step.activated, false, kShowsPage,
                                                "https://ads.example")) == HandoverOutcome::handed_over;
        break;
    }
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, step.opens) << step.what;
    desk.now += std::chrono::milliseconds(100);
  }
}

TEST(HandoverBudget, ForgetsPairsThatStoppedSpendingAndKeepsItsSizeBounded) {
  Clock::time_point now{};
  HandoverBudget budget([&now] { return now; });
  ASSERT_TRUE(budget.spend("https://velmora.radio/", "https://velmora.radio/a"));
  ASSERT_TRUE(budget.spend("https://velmora.radio/b", "https://velmora.radio/c"));
  ASSERT_TRUE(budget.spend("https://velmora.radio:443/", "https://VELMORA.radio/"));
  EXPECT_FALSE(budget.spend("https://velmora.radio/", "https://velmora.radio/")) << "one origin pair, one budget";
  // Many frames of many origins, each opening once, cannot take the station's record with them
  // while it is in use... and once pushed out, it can only have been given back what it spent.
  for (int i = 0; i < 1000; ++i) budget.spend("https://velmora.radio/", "https://ad" + std::to_string(i) + ".example/");
  now += seconds(10);
  EXPECT_TRUE(budget.spend("https://velmora.radio/", "https://velmora.radio/"));
  // Addresses that do not parse, and unnamed frames, share the opaque origin's budget.
  for (std::size_t i = 0; i < kMaxHandovers; ++i) EXPECT_TRUE(budget.spend("https://velmora.radio/", ""));
  EXPECT_FALSE(budget.spend("https://velmora.radio/", "not an address"));
}

TEST(HandoverGate, RequestsRefusedForOtherReasonsUseNoneOfTheBudget) {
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
