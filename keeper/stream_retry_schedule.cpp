// The stream keeper's retry schedule: every 4-5 s for two minutes, then doubling up to 15-30 s.
#include "keeper/stream_retry_schedule.hpp"

#include <algorithm>

namespace velmora {
namespace {

using Duration = StreamRetrySchedule::Clock::duration;

// Up to a fifth shorter than `interval`: "at least every 5 s" holds, and listeners drift apart.
Duration shortened(Duration interval, double jitter, double most) {
  const double share = 1.0 - most * std::clamp(jitter, 0.0, 1.0);
  return std::chrono::duration_cast<Duration>(interval * share);
}

}  // namespace

StreamAction StreamRetrySchedule::on(StreamFact fact, Clock::time_point now, double jitter) {
  switch (fact) {
    case StreamFact::dropped:
      if (!since_) {
        since_ = now;
        backoff_steps_ = 0;
        next_ = now + kFirstTry;
      }
      // Another stream dropping during an outage gets its first try as soon as the first did.
      next_ = std::min(next_, now + kFirstTry);
      return StreamAction::nothing;
    case StreamFact::recovered:
      since_.reset();
      return StreamAction::nothing;
    case StreamFact::network_back:
    case StreamFact::woke:
      if (!since_) {
        return StreamAction::nothing;
      }
      // Whatever kept the stream away may be over: try now, and quickly again for a while.
      since_ = now;
      backoff_steps_ = 0;
      next_ = now + shortened(kSteadyInterval, jitter, 0.2);
      return StreamAction::try_now;
    case StreamFact::clock:
      break;
  }
  if (!since_ || now < next_) {
    return StreamAction::nothing;
  }
  if (now - *since_ < kSteadyPeriod) {
    next_ = now + shortened(kSteadyInterval, jitter, 0.2);
  } else {
    backoff_steps_ = std::min(backoff_steps_ + 1, 8);
    const Duration doubled = kSteadyInterval * (1 << backoff_steps_);
    next_ = now + shortened(std::min<Duration>(doubled, kLongestInterval), jitter, 0.5);
  }
  return StreamAction::try_now;
}

std::optional<StreamRetrySchedule::Clock::time_point> StreamRetrySchedule::next_try() const {
  if (!since_) {
    return std::nullopt;
  }
  return next_;
}

}  // namespace velmora
