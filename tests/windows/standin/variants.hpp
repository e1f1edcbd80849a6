// Which of the event orders the engine allows a run plays. A seed (VELMORA_STANDIN_SEED) draws
// each variant where the engine's documentation or its users' reports leave the order open; the
// caller names the variant and cites its source beside the call. Without a seed every draw is the
// first choice: the order the engine's own documentation shows. Each draw is recorded ("variant"),
// so a run that breaks an invariant shows which orders it met.
#pragma once

#include <cstdint>

namespace standin {

// The run's seed, 0 when none was given.
std::uint64_t seed();

// One of `count` choices, 0 without a seed.
int draw(const char* variant, int count);

// Whether the variant happens (the documented order when not), drawn with even odds.
inline bool happens(const char* variant) { return draw(variant, 2) == 1; }

}  // namespace standin
