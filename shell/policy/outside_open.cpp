// The host's own call of the opener: no page made it, so there is no invoke key or permission to
// check, but the opener's scope still decides.
#include "shell/policy/outside_open.hpp"

#include "bridge/dispatch/command_call.hpp"
#include "bridge/dispatch/responder.hpp"
#include "shell/policy/budgeted_opener.hpp"

namespace velmora {

OutsideOpen open_outside(const ModuleRegistry& modules, std::string_view address,
                         std::span<const std::string_view> schemes, HandoverCaller caller) {
  bool listed = false;
  for (const std::string_view scheme : schemes) listed = listed || address.starts_with(scheme);
  CommandModule* opener = modules.find("shell");
  if (!listed || opener == nullptr) return OutsideOpen::not_opened;

  CommandCall call;
  call.cmd = "open";
  call.payload = nlohmann::json{{"path", std::string(address)}};
  call.page_address = std::string(caller.caller);
  call.top_page_address = std::string(caller.top_page);
  call.user_activation = caller.activated;
  OutsideOpen outcome = OutsideOpen::not_opened;
  Responder responder([&outcome](const Reply& reply) {
    if (reply.outcome == Reply::Outcome::success) {
      outcome = OutsideOpen::opened;
    } else if (const auto* text = std::get_if<nlohmann::json>(&reply.value);
               text != nullptr && *text == std::string(kOverBudgetText)) {
      outcome = OutsideOpen::over_budget;
    }
  });
  opener->handle(call, responder);
  return outcome;
}

}  // namespace velmora
