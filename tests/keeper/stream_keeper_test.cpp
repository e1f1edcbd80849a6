// The stream keeper's host half without an engine: the retry schedule, the keeper's messages, and
// where its script runs.
#include "keeper/keeper_message.hpp"
#include "keeper/stream_keeper_script.hpp"
#include "keeper/stream_retry_schedule.hpp"
#include "keeper/system_wake.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = StreamRetrySchedule::Clock;
using F = StreamFact;
using A = StreamAction;

// Runs the schedule as the host does: each fact at its time, the clock whenever next_try() comes.
// Returns the times (from the start) at which it said to try, up to `until`.
std::vector<Clock::duration> tries(const std::vector<std::pair<Clock::duration, F>>& facts, Clock::duration until,
                                   double jitter) {
  StreamRetrySchedule schedule;
  const Clock::time_point start{};
  std::vector<Clock::duration> seen;
  std::size_t next_fact = 0;
  for (;;) {
    const std::optional<Clock::time_point> due = schedule.next_try();
    const bool fact_first = next_fact < facts.size() && (!due || start + facts[next_fact].first <= *due);
    const Clock::time_point at = fact_first ? start + facts[next_fact].first : due.value_or(Clock::time_point::max());
    if (at == Clock::time_point::max() || at - start > until) {
      return seen;
    }
    const F fact = fact_first ? facts[next_fact++].second : F::clock;
    if (schedule.on(fact, at, jitter) == A::try_now) {
      seen.push_back(at - start);
    }
  }
}

TEST(StreamRetrySchedule, FirstTryWithinASecondThenEveryFiveForTwoMinutes) {
  for (const double jitter : {0.0, 0.5, 0.999}) {
    const auto seen = tries({{0s, F::dropped}}, 120s, jitter);
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(seen.front(), 1s) << jitter;
    for (std::size_t i = 1; i < seen.size(); ++i) {
      EXPECT_LE(seen[i] - seen[i - 1], 5s) << "try " << i << ", jitter " << jitter;
      EXPECT_GE(seen[i] - seen[i - 1], 4s) << "try " << i << ", jitter " << jitter;
    }
  }
}

TEST(StreamRetrySchedule, BacksOffToThirtySecondsWithJitterForAsLongAsItTakes) {
  const auto calm = tries({{0s, F::dropped}}, 3h, 0.0);
  const auto spread = tries({{0s, F::dropped}}, 3h, 0.9);
  ASSERT_GT(calm.size(), 300u);
  Clock::duration previous = 0s;
  for (std::size_t i = 1; i < calm.size(); ++i) {
    const auto gap = calm[i] - calm[i - 1];
    EXPECT_LE(gap, 30s);
    if (calm[i] > 125s) {
      EXPECT_GE(gap, previous) << "the interval shrank at try " << i;
    }
    previous = gap;
  }
  EXPECT_EQ(calm.back() - calm[calm.size() - 2], 30s);
  // The same outage with another draw: later tries land elsewhere, never further apart than 30 s.
  EXPECT_NE(spread.back(), calm.back());
  for (std::size_t i = 1; i < spread.size(); ++i) {
    EXPECT_LE(spread[i] - spread[i - 1], 30s);
  }
}

TEST(StreamRetrySchedule, WakeUpsTryAtOnceOnlyDuringAnOutage) {
  struct Case {
    const char* name;
    std::vector<std::pair<Clock::duration, F>> facts;
    std::vector<Clock::duration> expected;
  };
  const Case cases[] = {
      {"nothing dropped: the network and a resume change nothing",
       {{10s, F::network_back}, {20s, F::woke}}, {}},
      {"a resume in the first seconds: at once",
       {{0s, F::dropped}, {2s, F::woke}, {3s, F::recovered}},
       {500ms, 2s}},
      {"another stream drops during an outage: its first try within a second too",
       {{0s, F::dropped}, {7s, F::dropped}, {8s, F::recovered}},
       {500ms, 5s + 500ms, 7s + 500ms}},
      {"recovered: no more tries until the next drop, which starts afresh",
       {{0s, F::dropped}, {1s, F::recovered}, {300s, F::dropped}, {301s, F::recovered}},
       {500ms, 300s + 500ms}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tries(c.facts, 700s, 0.0), c.expected) << c.name;
  }
  // The network back during the backoff: at once, then every five seconds again.
  StreamRetrySchedule schedule;
  (void)schedule.on(F::dropped, Clock::time_point{}, 0.0);
  EXPECT_EQ(schedule.on(F::network_back, Clock::time_point{} + 700s, 0.0), A::try_now);
  EXPECT_LE(*schedule.next_try() - (Clock::time_point{} + 700s), 5s);
}

TEST(SystemWake, OneReportForEachWakeUp) {
  struct Case {
    unsigned long long event;
    std::optional<SystemWake> wake;
  };
  // https://learn.microsoft.com/en-us/windows/win32/power/wm-powerbroadcast
  const Case cases[] = {
      {0x0012, SystemWake::resumed},  // PBT_APMRESUMEAUTOMATIC: every wake-up
      {0x0007, std::nullopt},         // PBT_APMRESUMESUSPEND: a user woke it, after the one above
      {0x0004, std::nullopt},         // PBT_APMSUSPEND: going to sleep
      {0x000A, std::nullopt},         // PBT_APMPOWERSTATUSCHANGE
      {0x8013, std::nullopt},         // PBT_POWERSETTINGCHANGE
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wake_from_power_broadcast(c.event), c.wake) << std::hex << c.event;
  }
  EXPECT_EQ(wake_from_prepare_for_sleep(true), std::nullopt);
  EXPECT_EQ(wake_from_prepare_for_sleep(false), SystemWake::resumed);
}

// A monitor's reports in, a try out: only a network coming back after it was gone, and only while
// a stream is down. Windows' monitor reports each change of connectivity, a link coming up
// several times (IPv4, then IPv6, then the Internet behind them).
// https://learn.microsoft.com/en-us/windows/win32/api/netlistmgr/nf-netlistmgr-inetworklistmanagerevents-connectivitychanged
TEST(SystemWake, ANetworkComingBackTriesOnceWhileAStreamIsDown) {
  struct Case {
    const char* what;
    bool was_available;
    bool available;
    bool stream_down;
    A action;
  };
  const Case cases[] = {
      {"back after it was gone", false, true, true, A::try_now},
      {"another report while connected", true, true, true, A::nothing},
      {"gone", true, false, true, A::nothing},
      {"still gone", false, false, true, A::nothing},
      {"back, nothing to bring back", false, true, false, A::nothing},
  };
  for (const Case& c : cases) {
    StreamRetrySchedule schedule;
    const auto start = StreamRetrySchedule::Clock::time_point{};
    if (c.stream_down) (void)schedule.on(StreamFact::dropped, start, 0.0);
    const std::optional<SystemWake> wake = wake_from_network_report(c.was_available, c.available);
    const A action = wake ? schedule.on(StreamFact::network_back, start + 20s, 0.5) : A::nothing;
    EXPECT_EQ(action, c.action) << c.what;
  }
  EXPECT_EQ(wake_log_line(SystemWake::network_back), "velmora-radio: the network is back; trying the dropped stream now");
  EXPECT_EQ(wake_log_line(SystemWake::resumed), "velmora-radio: the system woke from sleep; trying the dropped stream now");
}

TEST(KeeperMessage, TakesOnlyTheKeepersOwnMessages) {
  struct Case {
    std::string json;
    std::optional<std::string> log;  // none: refused; "" taken without a log line
  };
  const Case cases[] = {
      {R"({"kind":"wait"})", ""},
      {R"({"kind":"stall-check"})", ""},
      {R"({"kind":"dropped","reason":"ended","host":"radio.example:8443"})",
       "velmora-radio: the stream from radio.example:8443 dropped (ended); trying it again"},
      {R"({"kind":"recovered","reason":"stalled","host":"[::1]:80","seconds":3.25})",
       "velmora-radio: the stream from [::1]:80 plays again 3.2 s after it dropped (stalled)"},
      // Nothing but a host reaches the log, and nothing beyond the known words is taken.
      {R"({"kind":"dropped","reason":"error","host":"evil.example/path?secret=1"})",
       "velmora-radio: a stream dropped (error); trying it again"},
      {R"({"kind":"dropped","reason":"error","host":"a\nvelmora-radio: forged"})",
       "velmora-radio: a stream dropped (error); trying it again"},
      {R"({"kind":"recovered","reason":"error","seconds":-5})",
       "velmora-radio: a stream plays again 0.0 s after it dropped (error)"},
      {R"({"kind":"dropped","reason":"bored"})", std::nullopt},
      {R"({"kind":"dropped"})", std::nullopt},
      {R"({"kind":"reload"})", std::nullopt},
      {R"(["wait"])", std::nullopt},
      {"not json", std::nullopt},
      {R"({"kind":"wait","padding":")" + std::string(kMaxKeeperMessageBytes, 'x') + "\"}", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<KeeperMessage> message = read_keeper_message(c.json);
    ASSERT_EQ(message.has_value(), c.log.has_value()) << c.json;
    if (message) {
      EXPECT_EQ(keeper_log_line(*message), *c.log) << c.json;
    }
  }
}

TEST(KeeperLogBudget, TwentyLinesAMinuteWhateverAPagePosts) {
  KeeperLogBudget budget;
  const Clock::time_point start{};
  std::size_t written = 0;
  for (int i = 0; i < 1000; ++i) {
    written += budget.take(start + i * 10ms) ? 1 : 0;
  }
  EXPECT_EQ(written, KeeperLogBudget::kLinesPerMinute);
  EXPECT_FALSE(budget.take(start + 59s));
  EXPECT_TRUE(budget.take(start + 60s)) << "the allowance comes back a minute later";
}

TEST(StreamKeeperScript, RunsOnTheStationsExactOrigin) {
  EXPECT_EQ(station_origin("https://Radio.Example:8443/listen?x=1"), "https://radio.example:8443");
  EXPECT_EQ(station_origin("https://radio.example:443/"), "https://radio.example");
  EXPECT_EQ(station_origin("not an address"), "");
  EXPECT_EQ(station_address_pattern("https://radio.example:8443/listen"), "https://radio.example/*");
  const std::string script = stream_keeper_script("https://radio.example:8443/", "SEND");
  EXPECT_NE(script.find(R"(("https://radio.example:8443", SEND);)"), std::string::npos) << script.substr(script.size() - 80);
}

}  // namespace
}  // namespace velmora
