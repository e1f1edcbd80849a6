// ns per request of answer_asset_request on the embedded store: the start page ("/"), the script,
// and a missing path (three failed lookups, then the start page). Nothing is cached: every
// request decompresses its asset anew: the store caches nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "frontend/asset_serving.hpp"
#include "frontend/embedded_assets.hpp"

namespace {

void answer_repeatedly(benchmark::State& state, const std::string& url) {
  const velmora::AssetStore store = velmora::make_embedded_asset_store();
  const velmora::AssetResponder respond = [](velmora::AssetResponse response) {
    benchmark::DoNotOptimize(response.body.data());
  };
  std::size_t bytes = 0;
  velmora::answer_asset_request(store, url, "http://velmora.localhost",
                                [&](velmora::AssetResponse r) { bytes = r.body.size(); });
  for (auto _ : state) {
    velmora::answer_asset_request(store, url, "http://velmora.localhost", respond);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["body_bytes"] = static_cast<double>(bytes);
}

void BM_AnswerStartPage(benchmark::State& state) {
  answer_repeatedly(state, "http://velmora.localhost/");
}

void BM_AnswerScript(benchmark::State& state) {
  answer_repeatedly(state, "http://velmora.localhost/assets/index-DdG3jFR9.js");
}

void BM_AnswerMissingPath(benchmark::State& state) {
  answer_repeatedly(state, "http://velmora.localhost/missing.js");
}

// The decoder alone, for comparison: what share of a request is Brotli.
void BM_GetStartPage(benchmark::State& state) {
  const velmora::AssetStore store = velmora::make_embedded_asset_store();
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.get("/index.html"));
  }
}

BENCHMARK(BM_AnswerStartPage);
BENCHMARK(BM_AnswerScript);
BENCHMARK(BM_AnswerMissingPath);
BENCHMARK(BM_GetStartPage);

}  // namespace
