// What the window does when a process of its engine ends: load the page again, show the page that
// says the station's page stopped, build the engine anew, or give up; with a guard against loops.
#pragma once

#include "shell/policy/listener_language.hpp"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Which of the engine's processes ended, as a backend reads its engine's report.
enum class EnginePart {
  page_renderer,   // the process that renders the window's document
  frame_renderer,  // a process that renders only frames inside the document
  network,         // the network process: the engine starts another, but the page's loads died
  whole_engine,    // the engine's main process: the web view is gone with it
  helper,          // a process the engine starts again by itself (GPU, utilities)
};

// Why it ended, for the log line and the page that says the station's page stopped.
enum class EngineFaultReason {
  crashed,       // it crashed (a decoder, a driver, the engine's own fault)
  memory_limit,  // it outgrew the memory ceiling and the engine ended it
  ended,         // something else ended it: the system, the user, the engine on request
  unresponsive,  // it stopped answering and the engine gave up on it
};

struct EngineFault {
  EnginePart part = EnginePart::page_renderer;
  EngineFaultReason reason = EngineFaultReason::crashed;
  // Only for a frame's renderer: whether the window's own document still stands. A frame that
  // died inside a working page costs the listener nothing, and a reload would stop the music.
  bool top_document_fine = false;
  // The process hangs but lives (a long script, a busy system): the engine reports it again every
  // few seconds until it answers again. Only a hang that lasts counts as a fault.
  bool still_running = false;
};

enum class RecoveryAction {
  nothing,
  reload,                       // load again what was shown (reload_address)
  show_stopped_page,            // too many faults in a row: our page, which retries only slowly
  rebuild_and_reload,           // the web view went with the engine: build it anew, then reload
  rebuild_and_show_stopped_page,
  give_up,                      // the engine failed again after it was built anew
};

// One window's memory of the engine's faults. Three in two minutes and the window stops trying by
// itself; the engine is built anew at most once in a run. A page that hangs is waited for: only
// when the reports of its hang go on for kHangBeforeReload (none further apart than kHangReportGap)
// is it loaded again, once, and that counts as one fault.
class EngineRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kFaultsBeforeStopping = 3;
  static constexpr std::chrono::seconds kLoopWindow{120};
  // Long enough for a busy system or a slow script to come back, short enough that a frozen page
  // does not keep a silent window for long.
  static constexpr std::chrono::seconds kHangBeforeReload{30};
  // Reports come every few seconds while the hang lasts; a longer silence means it had ended.
  static constexpr std::chrono::seconds kHangReportGap{15};

  [[nodiscard]] RecoveryAction on_fault(const EngineFault& fault, Clock::time_point now);

 private:
  // Whether the hang reported now is one that lasted; starts or follows the episode.
  [[nodiscard]] bool hang_lasted(Clock::time_point now);

  std::deque<Clock::time_point> recent_;
  bool rebuilt_ = false;
  std::optional<Clock::time_point> hang_since_;
  Clock::time_point last_hang_report_{};
};

// The one line written to standard error for a fault: what ended, why, and what the window does.
[[nodiscard]] std::string fault_log_line(const EngineFault& fault, RecoveryAction action,
                                         std::string_view address);

// The address the window loads for `action` after `fault`, `shown` being the page it showed. A
// reload loads the shown page if it was a web page, else the station; our stopped page names that
// same address for its Try again, with the fault's reason. A stopped page whose own process died is
// shown again as it was, so nothing is retried by itself from there. Empty for the other actions.
// The stopped page speaks `language`.
[[nodiscard]] std::string address_after_fault(RecoveryAction action, const EngineFault& fault,
                                              std::string_view shown, std::string_view station,
                                              std::string_view private_origin,
                                              std::string_view language = kOriginalLanguage);

}  // namespace velmora
