// The host's own call of the opener: no page made it, so there is no invoke key or permission to
// check, but the opener's scope still decides.
#include "shell/common/outside_open.hpp"

#include "bridge/dispatch/command_call.hpp"
#include "bridge/dispatch/responder.hpp"

namespace velmora {

bool open_outside(const ModuleRegistry& modules, std::string_view address,
                  std::span<const std::string_view> schemes) {
  bool listed = false;
  for (const std::string_view scheme : schemes) listed = listed || address.starts_with(scheme);
  CommandModule* opener = modules.find("shell");
  if (!listed || opener == nullptr) return false;

  CommandCall call;
  call.cmd = "open";
  call.payload = nlohmann::json{{"path", std::string(address)}};
  bool opened = false;
  Responder responder([&opened](const Reply& reply) { opened = reply.outcome == Reply::Outcome::success; });
  opener->handle(call, responder);
  return opened;
}

}  // namespace velmora
