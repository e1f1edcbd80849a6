// What the window does when a process of its engine ends, and the guard against a crash loop.
#include "shell/policy/engine_recovery.hpp"

#include "shell/policy/offline_page.hpp"
#include "shell/policy/page_address.hpp"

namespace velmora {
namespace {

// Decides what follows a fault in an engine process, and words the result for the log and for the
// next address. on_fault filters out reports that need no action, spends the one rebuild and
// counts recent faults to choose an action; fault_log_line and address_after_fault then take that
// action and keep no state of their own. Times passed to on_fault must not run backwards, as both
// the loop window and the hang episode compare them with earlier ones.
constexpr std::string_view kStoppedPage = "/stopped.html";

// The word goes into the stopped page's query as its reason; a value outside the list reads as
// crashed.
std::string_view reason_name(EngineFaultReason reason) {
  switch (reason) {
    case EngineFaultReason::memory_limit:
      return "memory";
    case EngineFaultReason::ended:
      return "ended";
    case EngineFaultReason::unresponsive:
      return "unresponsive";
    case EngineFaultReason::crashed:
      break;
  }
  return "crashed";
}

std::string_view part_text(EnginePart part) {
  switch (part) {
    case EnginePart::frame_renderer:
      return "a frame's web process";
    case EnginePart::network:
      return "the network process";
    case EnginePart::whole_engine:
      return "the engine's browser process";
    case EnginePart::helper:
      return "a helper process of the engine";
    case EnginePart::page_renderer:
      break;
  }
  return "the web process";
}

std::string_view reason_text(EngineFaultReason reason) {
  switch (reason) {
    case EngineFaultReason::memory_limit:
      return "exceeded its memory limit";
    case EngineFaultReason::ended:
      return "was ended";
    case EngineFaultReason::unresponsive:
      return "stopped responding";
    case EngineFaultReason::crashed:
      break;
  }
  return "crashed";
}

// Each phrase ends so that the address can follow it directly in the log line.
std::string_view action_text(RecoveryAction action) {
  switch (action) {
    case RecoveryAction::reload:
      return "loading again";
    case RecoveryAction::show_stopped_page:
      return "too many in two minutes, showing the stopped page instead of";
    case RecoveryAction::rebuild_and_reload:
      return "building the web view anew and loading again";
    case RecoveryAction::rebuild_and_show_stopped_page:
      return "building the web view anew, too many in two minutes, showing the stopped page instead of";
    case RecoveryAction::give_up:
      return "it failed again after it was built anew, giving up on";
    case RecoveryAction::nothing:
      break;
  }
  return "nothing to do for";
}

// Matches the whole path, with or without a query or fragment: /stopped.html?reason=memory is the
// stopped page, /stopped.html5 is not.
bool is_stopped_page(std::string_view address, std::string_view private_origin) {
  if (!is_private_page(address, private_origin)) {
    return false;
  }
  // The cut by length relies on a private page's address beginning with private_origin.
  const std::string_view path = address.substr(private_origin.size());
  return path.starts_with(kStoppedPage) &&
         (path.size() == kStoppedPage.size() || path[kStoppedPage.size()] == '?' ||
          path[kStoppedPage.size()] == '#');
}

}  // namespace

bool EngineRecovery::hang_lasted(Clock::time_point now) {
  // Reports 15 seconds apart still belong to one hang; at 16 the episode starts over. With reports
  // at 0, 10, 20 and 30 seconds, the last one returns true.
  if (!hang_since_ || now - last_hang_report_ > kHangReportGap) hang_since_ = now;
  last_hang_report_ = now;
  if (now - *hang_since_ < kHangBeforeReload) return false;
  hang_since_.reset();  // acted on: a hang that goes on after the reload starts anew
  return true;
}

RecoveryAction EngineRecovery::on_fault(const EngineFault& fault, Clock::time_point now) {
  // hang_lasted stands last because it changes the episode's state: a helper's fault, or a frame's
  // that left the document fine, returns before it and leaves that state alone.
  if (fault.part == EnginePart::helper ||
      (fault.part == EnginePart::frame_renderer && fault.top_document_fine) ||
      (fault.still_running && !hang_lasted(now))) {
    return RecoveryAction::nothing;
  }
  const bool rebuild = fault.part == EnginePart::whole_engine;
  if (rebuild) {
    // rebuilt_ is not reset, so a second loss of the whole engine gives up however late it comes,
    // and is not counted.
    if (rebuilt_) {
      return RecoveryAction::give_up;
    }
    rebuilt_ = true;
  }
  // A fault exactly 120 seconds old is dropped: faults at 0, 60 and 119 seconds make three and
  // stop the reloads, while with the last at 120 only two count.
  while (!recent_.empty() && now - recent_.front() >= kLoopWindow) {
    recent_.pop_front();
  }
  recent_.push_back(now);
  if (static_cast<int>(recent_.size()) < kFaultsBeforeStopping) {
    return rebuild ? RecoveryAction::rebuild_and_reload : RecoveryAction::reload;
  }
  // The count starts afresh: once the listener asks for the station again, a later fault is met
  // with a reload, not with this page at once.
  recent_.clear();
  return rebuild ? RecoveryAction::rebuild_and_show_stopped_page : RecoveryAction::show_stopped_page;
}

std::string fault_log_line(const EngineFault& fault, RecoveryAction action,
                           std::string_view address) {
  std::string line("velmora-radio: ");
  line.append(part_text(fault.part))
      .append(" ")
      .append(reason_text(fault.reason))
      .append("; ")
      .append(action_text(action))
      .append(" ")
      .append(address.empty() ? std::string_view("the window") : address);
  return line;
}

std::string address_after_fault(RecoveryAction action, const EngineFault& fault,
                                std::string_view shown, std::string_view station,
                                std::string_view private_origin, std::string_view language) {
  // The stopped page's address already carries its reason and target, so it is kept as it is
  // instead of becoming the target of a new one.
  if (is_stopped_page(shown, private_origin)) {
    return action == RecoveryAction::nothing || action == RecoveryAction::give_up
               ? std::string()
               : std::string(shown);
  }
  const std::string target(is_web_address(shown) ? shown : station);
  switch (action) {
    case RecoveryAction::reload:
    case RecoveryAction::rebuild_and_reload:
      return target;
    case RecoveryAction::show_stopped_page:
    case RecoveryAction::rebuild_and_show_stopped_page:
      // The target is percent-encoded so that an & or # of its own stays inside the parameter.
      return page_address_in(std::string(private_origin)
                                 .append(kStoppedPage)
                                 .append("?reason=")
                                 .append(reason_name(fault.reason))
                                 .append("&target=")
                                 .append(percent_encode(target)),
                             language);
    case RecoveryAction::nothing:
    case RecoveryAction::give_up:
      break;
  }
  return {};
}

}  // namespace velmora
