// Start-up cost of the Windows program's own code up to its call of the engine, under Wine: the
// program runs beside the stand-in engine, which notes how long the process had run when the
// shell asked it for the environment, and then answers that no runtime is installed, so each run
// ends at once. Beside it, for scale, the whole run from CreateProcess to exit. Figures only.
#include "tests/windows/program_run.hpp"
#include "tests/windows/windows_text.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main() {
  using velmora::testing::narrow;
  using velmora::testing::widen;
  wchar_t program_path[MAX_PATH];
  GetFullPathNameW(widen(VELMORA_STANDIN_PROGRAM_PATH).c_str(), MAX_PATH, program_path, nullptr);
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::string record = narrow(folder) + "velmora-startup-bench.jsonl";
  SetEnvironmentVariableW(L"VELMORA_STANDIN_RECORD", widen(record).c_str());
  SetEnvironmentVariableW(L"VELMORA_STANDIN_FAIL", L"environment");

  constexpr int kRuns = 7;
  std::vector<double> to_engine;
  std::vector<double> whole_run;
  for (int run = 0; run <= kRuns; ++run) {
    DeleteFileW(widen(record).c_str());
    const auto started = std::chrono::steady_clock::now();
    velmora::testing::ProgramRun program(program_path);
    if (!program.wait(60'000)) return 1;
    const double whole = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::ifstream in(record);
    std::string line;
    double engine_call = -1;
    while (std::getline(in, line)) {
      const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
      if (entry.is_object() && entry.value("event", "") == "create_environment") {
        engine_call = entry.value("since_process_start_ms", -1.0);
      }
    }
    if (engine_call < 0) return 1;
    if (run == 0) continue;  // the first run warms Wine's caches
    to_engine.push_back(engine_call);
    whole_run.push_back(whole);
  }
  std::printf("windows start-up under Wine, median of %d runs:\n", kRuns);
  std::printf("  process start to the engine call: %8.1f ms\n", median(to_engine));
  std::printf("  whole run, CreateProcess to exit: %8.1f ms (baseline: the same run, ending at once)\n",
              median(whole_run));
  return 0;
}
