// The host's desk for one window's stream keepers: takes their reports, holds their waits and stall
// checks within bounds, and says when each is answered. The backends only carry the messages.
#pragma once

#include "keeper/keeper_message.hpp"
#include "keeper/stream_retry_schedule.hpp"
#include "keeper/system_wake.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Which document a report came from, as the backend knows it from its engine: a name unique for
// the run, never the address (a reload or a retry loads the same address into a new document).
using KeeperDocument = std::string;

// What the desk needs from its backend: the one timer, standard error and a random draw.
struct KeeperDeskOutlets {
  using Clock = StreamRetrySchedule::Clock;
  // Arms the backend's one timer for `when`, replacing the one armed before; none disarms it.
  // The backend calls KeeperDesk::on_timer when it fires (late is fine, early does no harm).
  std::function<void(std::optional<Clock::time_point> when)> arm_timer;
  std::function<void(const std::string& line)> write_line;
  // A fresh draw in [0, 1) for each call (see StreamRetrySchedule::on).
  std::function<double()> jitter;
};

// Settles the report it was handed with: true when the report was taken (or its time came), false
// when it was refused. Called once at most; a document gone by then makes it a no-op in the
// backend. An answer dropped unsettled (the window closing) releases what it holds.
using KeeperAnswer = std::function<void(bool ok)>;

class KeeperDesk {
 public:
  using Clock = StreamRetrySchedule::Clock;
  // The held answers, all documents together: a page can post at will.
  static constexpr std::size_t kMostWaits = 32;
  static constexpr std::size_t kMostStallChecks = 32;
  // The keeper holds one wait and one stall check at a time in each document; one more comes when
  // it gave up on an answer that was lost. A document's oldest is refused when it asks beyond this.
  static constexpr std::size_t kMostPerDocument = 2;
  // A wake-up usually comes before the keepers saw their streams fail (the stall check that finds
  // the drop is itself overdue after a sleep): a drop this soon after one is tried at once.
  static constexpr std::chrono::seconds kWakeCountsFor{30};

  explicit KeeperDesk(KeeperDeskOutlets outlets);
  KeeperDesk(const KeeperDesk&) = delete;
  KeeperDesk& operator=(const KeeperDesk&) = delete;

  // A report from `document`, as the keeper's script wrote it (JSON text, checked here before
  // anything reads it); `answer` settles it, now or later, or refuses it.
  void take(std::string_view text, const KeeperDocument& document, KeeperAnswer answer, Clock::time_point now);

  // The backend's timer fired.
  void on_timer(Clock::time_point now);

  // The system woke, or the network came back.
  void woke(SystemWake wake, Clock::time_point now);

  // `document` went (another one replaced it, or its frame was removed): what it waited for is
  // refused, which reaches nobody, and frees its slots.
  void document_gone(const KeeperDocument& document);

  // The window's top-level document was replaced, and every frame with it: everything held is
  // refused and the outage counted so far ends; the new documents' keepers start their own.
  void page_replaced(Clock::time_point now);

  [[nodiscard]] std::size_t held_waits() const { return waits_.size(); }
  [[nodiscard]] std::size_t held_stall_checks() const { return stall_checks_.size(); }

 private:
  struct Held {
    KeeperDocument document;
    KeeperAnswer answer;
    Clock::time_point due{};  // a stall check's answer time
  };

  void take_wait(const KeeperDocument& document, KeeperAnswer answer, Clock::time_point now);
  void take_stall_check(const KeeperDocument& document, KeeperAnswer answer, Clock::time_point now);
  void log(const std::string& line, Clock::time_point now);
  void answer_waits();
  void arm_timer();

  KeeperDeskOutlets outlets_;
  StreamRetrySchedule schedule_;
  KeeperLogBudget log_budget_;
  // A wake from sleep that found no outage under way, kept for the drop it usually comes before.
  std::optional<Clock::time_point> early_wake_at_;
  std::deque<Held> waits_;
  std::deque<Held> stall_checks_;  // in the order they are due
};

}  // namespace velmora
