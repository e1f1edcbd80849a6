// The run's seeded draws of the engine's event orders.
#include "variants.hpp"

#include "standin_record.hpp"

#include <random>
#include <string>

namespace standin {

std::uint64_t seed() {
  static const std::uint64_t value = [] {
    const std::string text = environment("VELMORA_STANDIN_SEED");
    return text.empty() ? std::uint64_t{0} : std::stoull(text);
  }();
  return value;
}

int draw(const char* variant, int count) {
  if (seed() == 0 || count <= 1) return 0;
  // One stream for the run: the same seed plays the same scenario the same way.
  static std::mt19937_64 stream(seed());
  const int choice = static_cast<int>(stream() % static_cast<std::uint64_t>(count));
  record({{"event", "variant"}, {"name", variant}, {"choice", choice}});
  return choice;
}

}  // namespace standin
