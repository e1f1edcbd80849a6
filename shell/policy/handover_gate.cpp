// The one rule by which the engine's own requests to leave the web view reach the system's handler.
#include "shell/policy/handover_gate.hpp"

#include "shell/policy/outside_open.hpp"

#include <algorithm>
#include <cstdio>
#include <span>

namespace velmora {
namespace {

constexpr std::size_t kQuotedAddressBytes = 96;

// A page chose the address: only a short piece of it, and nothing a terminal would act on.
std::string printable_piece(std::string_view address) {
  std::string piece;
  for (const char c : address.substr(0, kQuotedAddressBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    piece += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  if (address.size() > kQuotedAddressBytes) piece += "...";
  return piece;
}

std::string_view reason_text(HandoverOutcome outcome) {
  switch (outcome) {
    case HandoverOutcome::no_gesture:
      return "no user gesture asked for it";
    case HandoverOutcome::not_a_web_address:
      return "only a web address's download is handed over";
    case HandoverOutcome::from_a_frame:
      return "a frame started it";
    case HandoverOutcome::untrusted_page:
      return "the page may not hand addresses to the system";
    case HandoverOutcome::too_many:
      return "this page handed 3 addresses to the system in the last 10 seconds";
    case HandoverOutcome::not_opened:
      return "outside the opener's scope, or the system could not open it";
    case HandoverOutcome::handed_over:
      break;
  }
  return "";
}

}  // namespace

std::string_view handover_refusal_reason(HandoverOutcome outcome) { return reason_text(outcome); }

HandoverGate::HandoverGate(const ModuleRegistry& modules, TrustedPage may_download)
    : modules_(modules), may_download_(std::move(may_download)) {}

HandoverOutcome HandoverGate::hand_over(const HandoverRequest& request) {
  const HandoverOutcome outcome = decide(request);
  if (outcome != HandoverOutcome::handed_over) {
    std::fprintf(stderr, "velmora: refused to hand %s %s to the system: %s\n",
                 request.kind == HandoverKind::download ? "the download" : "the new window",
                 printable_piece(request.address).c_str(), reason_text(outcome).data());
  }
  return outcome;
}

HandoverOutcome HandoverGate::decide(const HandoverRequest& request) {
  if (!request.user_gesture) return HandoverOutcome::no_gesture;
  if (request.kind == HandoverKind::download) {
    // Before the frame: the engine names no document behind an address that carries no Referer
    // (a page's data: or blob:), and what the address is decides the answer anyway.
    const bool web_address = std::ranges::any_of(kDownloadSchemes, [&](std::string_view scheme) {
      return request.address.starts_with(scheme);
    });
    if (!web_address) return HandoverOutcome::not_a_web_address;
    if (!request.from_top_document) return HandoverOutcome::from_a_frame;
    if (!may_download_ || !may_download_(request.top_page)) return HandoverOutcome::untrusted_page;
  }
  const std::span<const std::string_view> schemes =
      request.kind == HandoverKind::download ? std::span<const std::string_view>(kDownloadSchemes)
                                             : std::span<const std::string_view>(kNewWindowSchemes);
  // The top-level document's own request spends the page's own budget, a request whose maker the
  // engine names that maker's; the frames it does not name share one budget apart from the page's.
  const std::string_view caller = request.from_top_document ? request.top_page : request.caller;
  switch (open_outside(modules_, request.address, schemes, {request.top_page, caller, true})) {
    case OutsideOpen::opened:
      return HandoverOutcome::handed_over;
    case OutsideOpen::over_budget:
      return HandoverOutcome::too_many;
    case OutsideOpen::not_opened:
      break;
  }
  return HandoverOutcome::not_opened;
}

}  // namespace velmora
