// ns per dispatch_call: a greet call, a refused module call, and an allowed "open" up to the system seam.
#include "bridge_under_test.hpp"

#include <benchmark/benchmark.h>

namespace velmora::testing {
namespace {

// Greet and refused calls leave the call untouched, so one call object serves every iteration;
// each gets a fresh responder, as every real call does.
void run(benchmark::State& state, CommandCall call, bool copy_call) {
  const BridgeUnderTest fixture;
  std::size_t settled = 0;
  for (auto _ : state) {
    Responder responder([&settled](Reply reply) {
      benchmark::DoNotOptimize(reply);
      ++settled;
    });
    if (copy_call) {
      CommandCall copy = call;
      fixture.bridge.dispatch_call(copy, std::move(responder));
      fixture.opener.requests->clear();
    } else {
      fixture.bridge.dispatch_call(call, std::move(responder));
    }
  }
  if (settled != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a call was not settled");
}

void BM_DispatchGreet(benchmark::State& state) {
  run(state, make_call("greet", nlohmann::json{{"name", "Ada"}}, kStartPage), false);
}

void BM_DispatchGreetFromStation(benchmark::State& state) {
  run(state, make_call("greet", nlohmann::json{{"name", "Ada"}}, kStationPage), false);
}

void BM_DispatchRefusedModuleCall(benchmark::State& state) {
  run(state, make_call("plugin:window|set_title", nlohmann::json{{"value", "x"}}, kStationPage), false);
}

void BM_DispatchOpenFromStation(benchmark::State& state) {
  // The module rewrites the command name, so this one copies its call each time (counted in).
  run(state, make_call("plugin:shell|open", nlohmann::json{{"path", "https://example.org/news"}}, kStationPage), true);
}

BENCHMARK(BM_DispatchGreet);
BENCHMARK(BM_DispatchGreetFromStation);
BENCHMARK(BM_DispatchRefusedModuleCall);
BENCHMARK(BM_DispatchOpenFromStation);

}  // namespace
}  // namespace velmora::testing
