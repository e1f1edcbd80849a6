// What a page's stream keeper tells the host, read from the untrusted page, and the host's log line.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

enum class KeeperMessageKind {
  wait,         // answer when the window's schedule says the dropped streams may be tried again
  stall_check,  // answer after kStallCheckSeconds, by the host's clock, to judge a stream's progress
  dropped,      // a stream stopped against the listener's will (logged; answered at once)
  recovered,    // a dropped stream plays again (logged; answered at once)
};

// Why a stream counts as dropped.
enum class DropReason {
  error,    // the element reported an error while it played
  ended,    // a live stream (no finite duration) ended: the station closed it
  stalled,  // it stopped making progress though nobody paused it
};

// The host's wait behind a stall check: a stream that made no progress for this long dropped.
inline constexpr int kStallCheckSeconds = 4;
// Beyond this a message is not the keeper's: its messages are a few dozen bytes.
inline constexpr std::size_t kMaxKeeperMessageBytes = 1024;

struct KeeperMessage {
  KeeperMessageKind kind = KeeperMessageKind::wait;
  DropReason reason = DropReason::error;
  std::string host;      // the stream's host alone; empty when it was not a plain host name
  double seconds = 0.0;  // for a recovery: from the drop to the stream playing again
};

// The message in `json`, or none when it is too long, malformed or names an unknown kind or reason.
[[nodiscard]] std::optional<KeeperMessage> read_keeper_message(std::string_view json);

// The line for standard error about a drop or a recovery; empty for the other kinds.
[[nodiscard]] std::string keeper_log_line(const KeeperMessage& message);

// A window's allowance of those lines: any page may post drops at will, and standard error must
// stay readable. Lines over the allowance are dropped; the retry schedule is not affected.
class KeeperLogBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kLinesPerMinute = 20;

  // Whether a line may be written at `now`; counts it if so.
  [[nodiscard]] bool take(Clock::time_point now);

 private:
  std::deque<Clock::time_point> written_;
};

}  // namespace velmora
