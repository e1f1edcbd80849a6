// The stream keepers' desk: one switch over their reports, their held answers and the one timer
// that serves both the retry schedule and the stall checks.
#include "keeper/keeper_desk.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace velmora {
namespace {

template <typename List>
std::size_t held_by(const List& list, const KeeperDocument& document) {
  return static_cast<std::size_t>(
      std::count_if(list.begin(), list.end(), [&](const auto& held) { return held.document == document; }));
}

// Takes `document`'s oldest out of `list`, to be refused once the list is in order again.
template <typename List>
KeeperAnswer oldest_of(List& list, const KeeperDocument& document) {
  const auto found =
      std::find_if(list.begin(), list.end(), [&](const auto& held) { return held.document == document; });
  KeeperAnswer answer = std::move(found->answer);
  list.erase(found);
  return answer;
}

}  // namespace

KeeperDesk::KeeperDesk(KeeperDeskOutlets outlets) : outlets_(std::move(outlets)) {}

void KeeperDesk::take(std::string_view text, const KeeperDocument& document, KeeperAnswer answer, Clock::time_point now) {
  const std::optional<KeeperMessage> message = read_keeper_message(text);
  if (!message) {
    answer(false);
    return;
  }
  switch (message->kind) {
    case KeeperMessageKind::dropped:
      (void)schedule_.on(StreamFact::dropped, now, outlets_.jitter());
      arm_timer();
      [[fallthrough]];
    case KeeperMessageKind::recovered:
      log(keeper_log_line(*message), now);
      answer(true);
      return;
    case KeeperMessageKind::wait:
      take_wait(document, std::move(answer), now);
      return;
    case KeeperMessageKind::stall_check:
      take_stall_check(document, std::move(answer), now);
      return;
  }
}

void KeeperDesk::take_wait(const KeeperDocument& document, KeeperAnswer answer, Clock::time_point now) {
  KeeperAnswer superseded;
  if (held_by(waits_, document) >= kMostPerDocument) {
    superseded = oldest_of(waits_, document);
  } else if (waits_.size() >= kMostWaits) {
    answer(false);
    return;
  }
  waits_.push_back({document, std::move(answer), {}});
  // A keeper that waits while the window counts no outage (a new document's, say) starts one.
  if (!schedule_.next_try()) {
    (void)schedule_.on(StreamFact::dropped, now, outlets_.jitter());
    arm_timer();
  }
  if (superseded) superseded(false);
  if (early_wake_at_ && now - *std::exchange(early_wake_at_, std::nullopt) <= kWakeCountsFor) {
    woke(SystemWake::resumed, now);
  }
}

void KeeperDesk::take_stall_check(const KeeperDocument& document, KeeperAnswer answer, Clock::time_point now) {
  KeeperAnswer superseded;
  if (held_by(stall_checks_, document) >= kMostPerDocument) {
    superseded = oldest_of(stall_checks_, document);
  } else if (stall_checks_.size() >= kMostStallChecks) {
    answer(false);
    return;
  }
  // Due in the order taken: the wait is the same for every check.
  stall_checks_.push_back({document, std::move(answer), now + std::chrono::seconds(kStallCheckSeconds)});
  arm_timer();
  if (superseded) superseded(false);
}

void KeeperDesk::on_timer(Clock::time_point now) {
  std::deque<Held> due;
  while (!stall_checks_.empty() && stall_checks_.front().due <= now) {
    due.push_back(std::move(stall_checks_.front()));
    stall_checks_.pop_front();
  }
  if (const std::optional<Clock::time_point> next = schedule_.next_try(); next && *next <= now) {
    // Keepers ask again right after each try: none waiting means every stream plays, or its page
    // took it over, or it left.
    if (waits_.empty()) {
      (void)schedule_.on(StreamFact::recovered, now, outlets_.jitter());
    } else if (schedule_.on(StreamFact::clock, now, outlets_.jitter()) == StreamAction::try_now) {
      answer_waits();
    }
  }
  arm_timer();
  for (Held& check : due) check.answer(true);
}

void KeeperDesk::woke(SystemWake wake, Clock::time_point now) {
  const StreamFact fact = wake == SystemWake::resumed ? StreamFact::woke : StreamFact::network_back;
  if (schedule_.on(fact, now, outlets_.jitter()) != StreamAction::try_now) {
    // Only a wake from sleep: network monitors report at start and on every change of routes.
    if (wake == SystemWake::resumed) early_wake_at_ = now;
    return;
  }
  early_wake_at_.reset();
  // The system's own reports, a few a day: never held back by the pages' allowance.
  outlets_.write_line(wake_log_line(wake));
  answer_waits();
  arm_timer();
}

void KeeperDesk::document_gone(const KeeperDocument& document) {
  std::deque<Held> gone;
  for (std::deque<Held>* list : {&waits_, &stall_checks_}) {
    const auto kept = std::stable_partition(list->begin(), list->end(),
                                            [&](const Held& held) { return held.document != document; });
    std::move(kept, list->end(), std::back_inserter(gone));
    list->erase(kept, list->end());
  }
  arm_timer();
  for (Held& held : gone) held.answer(false);
}

void KeeperDesk::page_replaced(Clock::time_point now) {
  std::deque<Held> gone = std::exchange(waits_, {});
  std::move(stall_checks_.begin(), stall_checks_.end(), std::back_inserter(gone));
  stall_checks_.clear();
  (void)schedule_.on(StreamFact::recovered, now, outlets_.jitter());
  arm_timer();
  for (Held& held : gone) held.answer(false);
}

// Any page may post drops at will, and standard error must stay readable.
void KeeperDesk::log(const std::string& line, Clock::time_point now) {
  if (log_budget_.take(now)) outlets_.write_line(line);
}

// Answers are settled after the desk's own state is in order: a backend may answer at once, and
// an answer may bring the next report before it returns.
void KeeperDesk::answer_waits() {
  for (Held& wait : std::exchange(waits_, {})) wait.answer(true);
}

void KeeperDesk::arm_timer() {
  std::optional<Clock::time_point> next = schedule_.next_try();
  if (!stall_checks_.empty()) {
    next = next ? std::min(*next, stall_checks_.front().due) : stall_checks_.front().due;
  }
  outlets_.arm_timer(next);
}

}  // namespace velmora
