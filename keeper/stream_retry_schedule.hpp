// When the stream keeper's pages try a dropped stream again: soon after the drop, then every few
// seconds, then backing off with jitter, and at once when the network or the machine comes back.
#pragma once

#include <chrono>
#include <optional>

namespace velmora {

// What the host learns, from the keepers in its pages and from the system.
enum class StreamFact {
  dropped,       // a page's keeper saw a stream stop against the listener's will
  recovered,     // no keeper waits any more: the streams play again, or their pages took over
  network_back,  // the desktop reports a network again
  woke,          // the system resumed from sleep
  clock,         // the host's timer fired; a timer may fire late, never early enough to matter
};

enum class StreamAction {
  nothing,  // wait until next_try()
  try_now,  // tell every waiting keeper to load its dropped streams again
};

// One window's retry schedule. The host's clock drives it, not the page's timers, which engines
// throttle in a hidden page: a minimized window is the usual state of a program that plays music.
class StreamRetrySchedule {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirstTry{500};
  static constexpr std::chrono::seconds kSteadyInterval{5};
  static constexpr std::chrono::seconds kSteadyPeriod{120};
  static constexpr std::chrono::seconds kLongestInterval{30};

  // `jitter` is a fresh random draw in [0, 1) for each call. It spreads the tries of a station's
  // listeners, who all dropped in the same second, so that they do not all come back in the same
  // second after the station's outage.
  [[nodiscard]] StreamAction on(StreamFact fact, Clock::time_point now, double jitter);

  // When the host's timer should fire next; none while no stream is down.
  [[nodiscard]] std::optional<Clock::time_point> next_try() const;

 private:
  std::optional<Clock::time_point> since_;  // when the outage began, or the network or machine came back
  Clock::time_point next_{};
  int backoff_steps_ = 0;
};

}  // namespace velmora
