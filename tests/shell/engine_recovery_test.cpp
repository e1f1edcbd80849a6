// What the window does when a process of its engine ends: faults and their times in, action out.
#include "shell/policy/engine_recovery.hpp"
#include "tests/shell/test_addresses.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using A = RecoveryAction;
using P = EnginePart;

// Tests the decisions taken when part of the web engine dies or hangs. EngineRecovery turns a
// series of timed faults into actions, and it remembers earlier faults, so each story replays its
// steps in order on one instance. address_after_fault then turns an action and the address shown
// into the address to load, and fault_log_line words the event for the log. No engine or real
// clock is involved: times are passed in.
struct Step {
  std::chrono::seconds at;
  EngineFault fault;
  A expected;
};

// The third member tells whether the page lives on: a crashed frame renderer calls for nothing
// when it is true and for a reload when it is false.
const EngineFault kPage{P::page_renderer, EngineFaultReason::crashed, false};
const EngineFault kEngine{P::whole_engine, EngineFaultReason::crashed, false};
// The engine's report of a page that hangs, raised again every few seconds while it lasts.
const EngineFault kHang{P::page_renderer, EngineFaultReason::unresponsive, false, true};

TEST(EngineRecovery, ActsOnEachFaultAndStopsALoop) {
  struct Story {
    const char* name;
    std::vector<Step> steps;
  };
  // The third counted fault inside two minutes stops the reloading and clears the count, so 0, 30
  // and 119 s end on the stopped page and 125 s reloads again. A fault exactly 120 s old no longer
  // counts. Rebuilding the engine is remembered separately: a second whole-engine fault gives up,
  // even 600 s later. A repeated hang report acts only once the hang has lasted 30 s; reports 10 s
  // apart belong to one hang, reports 16 s apart do not.
  const Story stories[] = {
      {"three in two minutes, then the count starts afresh",
       {{0s, kPage, A::reload}, {30s, kPage, A::reload}, {119s, kPage, A::show_stopped_page},
        {125s, kPage, A::reload}}},
      {"faults two minutes apart never stop it",
       {{0s, kPage, A::reload}, {60s, kPage, A::reload}, {120s, kPage, A::reload},
        {240s, kPage, A::reload}, {360s, kPage, A::reload}}},
      {"helpers and frames in a working page are none of the window's business",
       {{0s, {P::helper, EngineFaultReason::crashed, false}, A::nothing},
        {1s, {P::frame_renderer, EngineFaultReason::crashed, true}, A::nothing},
        {2s, {P::helper, EngineFaultReason::ended, false}, A::nothing},
        {3s, kPage, A::reload}, {4s, kPage, A::reload}}},
      {"a frame's renderer that took the document with it counts as the page's",
       {{0s, {P::frame_renderer, EngineFaultReason::crashed, false}, A::reload},
        {1s, kPage, A::reload},
        {2s, {P::frame_renderer, EngineFaultReason::unresponsive, false}, A::show_stopped_page}}},
      {"the engine is built anew once, then given up",
       {{0s, kEngine, A::rebuild_and_reload}, {600s, kEngine, A::give_up}}},
      {"a rebuilt engine counts toward the loop",
       {{0s, kPage, A::reload}, {1s, kPage, A::reload}, {2s, kEngine, A::rebuild_and_show_stopped_page},
        {3s, kPage, A::reload}, {4s, kEngine, A::give_up}}},
      {"the network process counts as the page's own",
       {{0s, {P::network, EngineFaultReason::ended, false}, A::reload}, {1s, kPage, A::reload},
        {2s, {P::network, EngineFaultReason::crashed, false}, A::show_stopped_page}}},
      {"a hang that ends within half a minute is waited for, and counts for nothing",
       {{0s, kHang, A::nothing}, {5s, kHang, A::nothing}, {25s, kHang, A::nothing}, {26s, kPage, A::reload},
        {27s, kPage, A::reload}}},
      {"a hang reported for half a minute reloads once, and counts once",
       {{0s, kHang, A::nothing}, {10s, kHang, A::nothing}, {20s, kHang, A::nothing}, {30s, kHang, A::reload},
        {35s, kHang, A::nothing}, {40s, kPage, A::reload}, {41s, kPage, A::show_stopped_page}}},
      {"reports further apart than the gap are hangs of their own",
       {{0s, kHang, A::nothing}, {16s, kHang, A::nothing}, {32s, kHang, A::nothing}, {48s, kHang, A::nothing}}},
      {"every reason counts alike",
       {{0s, {P::page_renderer, EngineFaultReason::memory_limit, false}, A::reload},
        {1s, {P::page_renderer, EngineFaultReason::ended, false}, A::reload},
        {2s, {P::page_renderer, EngineFaultReason::unresponsive, false}, A::show_stopped_page}}},
  };
  for (const Story& story : stories) {
    // A new instance for each story, since the counts and the memory of a rebuild would otherwise
    // carry over.
    EngineRecovery recovery;
    // Starting 1000 s after the clock's zero keeps a step at 0s distinct from a default
    // time_point.
    const auto start = EngineRecovery::Clock::time_point{} + 1000s;
    int index = 0;
    for (const Step& step : story.steps) {
      // Called exactly once per step, because each call also records the fault and changes later
      // answers.
      EXPECT_EQ(recovery.on_fault(step.fault, start + step.at), step.expected)
          << story.name << ", step " << index;
      ++index;
    }
  }
}

TEST(AddressAfterFault, ReloadsTheWebPageShownElseTheStation) {
  struct Case {
    std::string_view shown;
    std::string expected;
  };
  // Only http and https addresses are loaded again, query and fragment included. The program's own
  // pages, an empty address and other schemes such as javascript: or file: fall back to the
  // station.
  const Case cases[] = {
      {"https://velmora.radio/live?x=1#now", "https://velmora.radio/live?x=1#now"},
      {"http://elsewhere.example/page", "http://elsewhere.example/page"},
      {"velmora://localhost/", std::string(kStation)},
      {"velmora://localhost/offline.html?reason=offline&target=x", std::string(kStation)},
      {"", std::string(kStation)},
      {"about:blank", std::string(kStation)},
      {"javascript:alert(1)", std::string(kStation)},
      {"file:///etc/passwd", std::string(kStation)},
  };
  for (const Case& c : cases) {
    // A plain reload and a reload after a rebuild must choose the same address.
    EXPECT_EQ(address_after_fault(A::reload, kPage, c.shown, kStation, kOrigin), c.expected) << c.shown;
    EXPECT_EQ(address_after_fault(A::rebuild_and_reload, kPage, c.shown, kStation, kOrigin), c.expected)
        << c.shown;
  }
  // An empty result means that there is nothing to load.
  EXPECT_EQ(address_after_fault(A::nothing, kPage, "https://velmora.radio/", kStation, kOrigin), "");
  EXPECT_EQ(address_after_fault(A::give_up, kPage, "https://velmora.radio/", kStation, kOrigin), "");
}

TEST(AddressAfterFault, TheStoppedPageCarriesReasonAndTargetEncoded) {
  const EngineFault memory{P::page_renderer, EngineFaultReason::memory_limit, false};
  // The address shown holds its own "&reason=crashed#c". Encoding & as %26 and # as %23 keeps that
  // inside the target, so the page reads one reason, "memory", and one whole target.
  EXPECT_EQ(address_after_fault(A::show_stopped_page, memory,
                                "https://velmora.radio/a?b=1&reason=crashed#c", kStation, kOrigin),
            "velmora://localhost/stopped.html?reason=memory"
            "&target=https%3A%2F%2Fvelmora.radio%2Fa%3Fb%3D1%26reason%3Dcrashed%23c");
  // The remaining reasons; the memory limit was covered above.
  const struct {
    EngineFaultReason reason;
    std::string_view name;
  } reasons[] = {{EngineFaultReason::crashed, "crashed"},
                 {EngineFaultReason::ended, "ended"},
                 {EngineFaultReason::unresponsive, "unresponsive"}};
  for (const auto& r : reasons) {
    // The page shown is one of the program's own, so the target becomes the station's address.
    EXPECT_EQ(address_after_fault(A::rebuild_and_show_stopped_page, {P::whole_engine, r.reason, false},
                                  "velmora://localhost/", kStation, kOrigin),
              "velmora://localhost/stopped.html?reason=" + std::string(r.name) +
                  "&target=https%3A%2F%2Fvelmora.radio%2F");
  }
}

TEST(AddressAfterFault, AStoppedPageWhoseProcessDiedIsShownAgainNotLeft) {
  // This address already carries a reason and a target. It must come back unchanged: falling back
  // to the station would lose the target, and wrapping it again would nest one stopped page in
  // another.
  const std::string stopped = "velmora://localhost/stopped.html?reason=crashed&target=https%3A%2F%2Fa%2F";
  // Reloading, stopping and rebuilding all lead to the same page here.
  for (const A action : {A::reload, A::show_stopped_page, A::rebuild_and_reload}) {
    EXPECT_EQ(address_after_fault(action, kPage, stopped, kStation, kOrigin), stopped);
  }
  // A page that only begins like it is not ours.
  EXPECT_EQ(address_after_fault(A::reload, kPage, "velmora://localhost/stopped.htmlx", kStation, kOrigin),
            kStation);
}

TEST(FaultLogLine, SaysWhatEndedWhyAndWhatHappensInOneLine) {
  const std::string line = fault_log_line({P::page_renderer, EngineFaultReason::memory_limit, false},
                                          A::reload, "https://velmora.radio/");
  // The line joins three parts: which process and why, what happens next, and the address.
  EXPECT_EQ(line,
            "velmora-radio: the web process exceeded its memory limit; loading again "
            "https://velmora.radio/");
  // A log entry has to stay on one line to be read as one event.
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace velmora
