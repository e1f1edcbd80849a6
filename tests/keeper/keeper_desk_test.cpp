// The stream keepers' desk, driven as both backends drive it: reports in through take(), the
// desk's one timer fired when it asks, wake-ups and documents leaving; what is answered when.
#include "keeper/keeper_desk.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = KeeperDesk::Clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Plays timed steps against a KeeperDesk on a simulated clock, so an outage of many seconds takes
// no real waiting and gives exact times. play holds the one timer the desk can arm and, like an
// event loop, takes whichever comes first, the next step or the timer, until neither is left or
// the time limit is passed. What the desk answers and logs is gathered in an Outcome and compared
// with tables.
constexpr char kDrop[] = R"({"kind":"dropped","reason":"ended","host":"radio.example"})";
constexpr char kBack[] = R"({"kind":"recovered","reason":"stalled","host":"radio.example","seconds":2})";
constexpr char kWait[] = R"({"kind":"wait"})";
constexpr char kStall[] = R"({"kind":"stall-check"})";

// What happens to the desk, at a time from the start.
struct Step {
  enum What { report, gone, replaced, woke, network_back } what = report;
  // Must not decrease from one step to the next, since play takes the steps in list order and sets
  // the clock to this value.
  Clock::duration at{};
  std::string text;
  KeeperDocument document = "1";
};

Step report(Clock::duration at, std::string text, KeeperDocument document = "1") {
  return {Step::report, at, std::move(text), document};
}
Step happens(Step::What what, Clock::duration at, KeeperDocument document = {}) { return {what, at, {}, document}; }

// Steps played with the timer fired when the desk armed it; reports are numbered from 0 in order.
struct Outcome {
  // "#n ok at T" or "#n refused at T", T in ms, in the order they were answered.
  std::vector<std::string> answers;
  std::vector<std::string> lines;
  std::size_t held_waits = 0;
  std::size_t held_stall_checks = 0;
};

// Stops at the first event later than until, which leaves later steps unplayed; a test with steps
// past a minute has to pass a larger limit.
Outcome play(const std::vector<Step>& steps, Clock::duration until = 60s) {
  Outcome run;
  const Clock::time_point start{};
  std::optional<Clock::time_point> timer;
  Clock::time_point now = start;
  // The outlets refer to run and timer, so both are declared before the desk. The third returns a
  // constant, so whatever the desk takes from it does not vary between runs.
  KeeperDesk desk(KeeperDeskOutlets{
      [&](std::optional<Clock::time_point> when) { timer = when; },
      [&](const std::string& line) { run.lines.push_back(line); },
      [] { return 0.0; },
  });
  int reports = 0;
  std::size_t next = 0;
  for (;;) {
    // At equal times the step goes before the timer: a report at 500 ms reaches the desk before a
    // timer set for 500 ms fires.
    const bool step_first = next < steps.size() && (!timer || start + steps[next].at <= *timer);
    if (!step_first && !timer) break;
    now = step_first ? start + steps[next].at : *timer;
    if (now - start > until) break;
    if (!step_first) {
      // Cleared before the call, because on_timer may arm the timer anew; clearing afterwards
      // would lose that, and not clearing at all would fire the same moment again if the desk
      // armed nothing.
      timer.reset();
      desk.on_timer(now);
      continue;
    }
    const Step& step = steps[next++];
    switch (step.what) {
      case Step::report: {
        const int number = reports++;
        // The answer may come long after take returns. number is captured by value, to name this
        // report, while now is captured by reference, to give the time of the answer: a wait
        // reported second, at 0, and answered at the first try reads "#1 ok at 500".
        desk.take(step.text, step.document,
                  [&run, &now, start, number](bool ok) {
                    run.answers.push_back("#" + std::to_string(number) + (ok ? " ok at " : " refused at ") +
                                          std::to_string(duration_cast<milliseconds>(now - start).count()));
                  },
                  now);
        break;
      }
      case Step::gone: desk.document_gone(step.document); break;
      case Step::replaced: desk.page_replaced(now); break;
      case Step::woke: desk.woke(SystemWake::resumed, now); break;
      case Step::network_back: desk.woke(SystemWake::network_back, now); break;
    }
  }
  run.held_waits = desk.held_waits();
  run.held_stall_checks = desk.held_stall_checks();
  return run;
}

// With own_documents the reports come from documents "0", "1" and so on, which tests the limit for
// all together; without it they share document "1", which tests the limit for one.
std::vector<Step> many(std::size_t count, const char* text, Clock::duration at, bool own_documents) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < count; ++i) steps.push_back(report(at, text, own_documents ? std::to_string(i) : "1"));
  return steps;
}

// The range leaves out to, and how brings its own leading space: from 32, to 33 and " refused at
// 0" give the one entry "#32 refused at 0".
std::vector<std::string> numbered(std::size_t from, std::size_t to, const char* how) {
  std::vector<std::string> seen;
  for (std::size_t i = from; i < to; ++i) seen.push_back("#" + std::to_string(i) + how);
  return seen;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The expected times follow a few delays. An outage starts at a drop, or at a wait without one;
// its first try comes after 500 ms and the next five seconds later, so a wait reported at 600 ms
// is answered at 5500. A wake-up during an outage answers waits at once, and one 4 s before the
// drop still counts while one 31 s before does not. Stall checks run apart from this, 4 s from
// their own report.
TEST(KeeperDesk, AnswersEachReportByTheWindowsClock) {
  const std::string drop_line = "velmora-radio: the stream from radio.example dropped (ended); trying it again";
  const std::string back_line = "velmora-radio: the stream from radio.example plays again 2.0 s after it dropped (stalled)";
  const std::string wake_line = "velmora-radio: the system woke from sleep; trying the dropped stream now";
  const std::string network_line = "velmora-radio: the network is back; trying the dropped stream now";
  // Answers are listed by the time they were given, not by report number, so the stall check
  // reported first stands last in its case. Lines are compared in full, which makes an empty list
  // a check that nothing was logged.
  const struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> answers;
    std::vector<std::string> lines;
  } kCases[] = {
      {"a drop and a recovery are answered at once and logged",
       {report(0s, kDrop), report(1s, kBack)},
       {"#0 ok at 0", "#1 ok at 1000"},
       {drop_line, back_line}},
      {"a drop's wait is answered at the first try, half a second on",
       {report(0s, kDrop), report(0s, kWait)},
       {"#0 ok at 0", "#1 ok at 500"},
       {drop_line}},
      {"a wait with no drop counted (a new document's) starts an outage of its own",
       {report(2s, kWait)},
       {"#0 ok at 2500"},
       {}},
      {"a keeper that waits again is answered at the next turn, five seconds on",
       {report(0s, kDrop), report(0s, kWait), report(600ms, kWait)},
       {"#0 ok at 0", "#1 ok at 500", "#2 ok at 5500"},
       {drop_line}},
      {"a stall check is answered four seconds on, whatever else happens",
       {report(0s, kStall), report(1s, kDrop), report(1s, kWait)},
       {"#1 ok at 1000", "#2 ok at 1500", "#0 ok at 4000"},
       {drop_line}},
      {"what is not a keeper's report is refused at once, and never logged",
       {report(0s, ""), report(0s, "[]"), report(0s, R"({"kind":"reload-everything"})"),
        report(0s, R"({"kind":"dropped","reason":"boredom"})"),
        report(0s, R"({"kind":"dropped","reason":"error","host":")" + std::string(1100, 'a') + "\"}")},
       {"#0 refused at 0", "#1 refused at 0", "#2 refused at 0", "#3 refused at 0", "#4 refused at 0"},
       {}},
      {"a wake-up during an outage answers the waits at once, with its line",
       {report(0s, kDrop), report(0s, kWait), report(1s, kWait), happens(Step::woke, 2s)},
       {"#0 ok at 0", "#1 ok at 500", "#2 ok at 2000"},
       {drop_line, wake_line}},
      {"the network coming back does the same",
       {report(0s, kDrop), report(0s, kWait), report(1s, kWait), happens(Step::network_back, 3s)},
       {"#0 ok at 0", "#1 ok at 500", "#2 ok at 3000"},
       {drop_line, network_line}},
      {"a wake-up with no outage under way does nothing and says nothing by itself",
       {happens(Step::woke, 0s), report(1s, kStall)},
       {"#0 ok at 5000"},
       {}},
      {"a wake-up before the drop was reported: the drop's wait is tried at once",
       {happens(Step::woke, 0s), report(4s, kDrop), report(4s, kWait)},
       {"#0 ok at 4000", "#1 ok at 4000"},
       {drop_line, wake_line}},
      {"the network back before the drop counts for nothing: monitors report it at start too",
       {happens(Step::network_back, 0s), report(4s, kDrop), report(4s, kWait)},
       {"#0 ok at 4000", "#1 ok at 4500"},
       {drop_line}},
      {"a wake-up long before the drop counts for nothing",
       {happens(Step::woke, 0s), report(31s, kDrop), report(31s, kWait)},
       {"#0 ok at 31000", "#1 ok at 31500"},
       {drop_line}},
      {"once no keeper waits at a try the outage is over: a wake-up finds none",
       {report(0s, kDrop), report(0s, kWait), happens(Step::woke, 20s)},
       {"#0 ok at 0", "#1 ok at 500"},
       {drop_line}},
      {"a document that left has its wait refused; another's stays",
       {report(0s, kDrop, "1"), report(0s, kWait, "1"), report(600ms, kWait, "1"), report(600ms, kWait, "2"),
        happens(Step::gone, 1s, "1")},
       {"#0 ok at 0", "#1 ok at 500", "#2 refused at 1000", "#3 ok at 5500"},
       {drop_line}},
      {"a document that left has its stall check refused, and the timer forgets it",
       {report(0s, kStall, "1"), happens(Step::gone, 1s, "1")},
       {"#0 refused at 1000"},
       {}},
      {"a new page refuses everything held and ends the outage; its keepers start anew",
       {report(0s, kDrop), report(0s, kWait), report(600ms, kWait), report(600ms, kStall),
        happens(Step::replaced, 1s), report(10s, kWait, "2")},
       {"#0 ok at 0", "#1 ok at 500", "#2 refused at 1000", "#3 refused at 1000", "#4 ok at 10500"},
       {drop_line}},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    const Outcome run = play(each.steps);
    EXPECT_EQ(run.answers, each.answers);
    EXPECT_EQ(run.lines, each.lines);
    // Matching answers alone wouldn't show a count left standing for a report already answered or
    // refused.
    EXPECT_EQ(run.held_waits, 0u);
    EXPECT_EQ(run.held_stall_checks, 0u);
  }
}

// A page may post at will: the desk holds a bounded number for all documents together, and one
// document holds only what a keeper needs; its oldest goes, as a keeper whose answer was lost has
// asked again and waits for the new one alone.
TEST(KeeperDesk, HoldsABoundedNumberOfWaitsAndStallChecks) {
  // Refusals come first in each expected list because they happen at time 0, before the timer
  // fires. Reports count from 0, so of 33 documents the last is #32, the one over a limit of 32;
  // with three reports from one document, #0 gives way and #1 and #2 are kept.
  const auto answered = [](std::size_t from, std::size_t to, const char* how) { return numbered(from, to, how); };
  const struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> answers;
  } kCases[] = {
      {"33 documents' waits: the last refused", many(33, kWait, 0s, true),
       answered(32, 33, " refused at 0") + answered(0, 32, " ok at 500")},
      {"33 documents' stall checks: the last refused", many(33, kStall, 0s, true),
       answered(32, 33, " refused at 0") + answered(0, 32, " ok at 4000")},
      {"one document's third wait: its first refused", many(3, kWait, 0s, false),
       answered(0, 1, " refused at 0") + answered(1, 3, " ok at 500")},
      {"one document's third stall check: its first refused", many(3, kStall, 0s, false),
       answered(0, 1, " refused at 0") + answered(1, 3, " ok at 4000")},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(play(each.steps).answers, each.answers);
  }
}

// Drops and recoveries are answered whatever their number; only their lines are limited.
TEST(KeeperDesk, WritesAtMostTwentyLinesAMinuteAndStillAnswersEveryReport) {
  std::vector<Step> steps;
  for (int i = 0; i < 30; ++i) steps.push_back(report(i * 1s, i % 2 == 0 ? kDrop : kBack));
  steps.push_back(report(61s, kDrop));
  const Outcome run = play(steps, 62s);
  // The 30 reports of the first half minute use up the budget of one minute; the drop at 61 s,
  // past that minute, adds the one line more.
  EXPECT_EQ(run.lines.size(), KeeperLogBudget::kLinesPerMinute + 1);
  EXPECT_EQ(run.answers.size(), 31u);
  // The count above would accept refusals, so the wording is checked too.
  for (const std::string& answer : run.answers) EXPECT_NE(answer.find(" ok "), std::string::npos) << answer;
}

}  // namespace
}  // namespace velmora
