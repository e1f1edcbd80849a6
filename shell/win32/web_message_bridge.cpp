// Putting the bridge's function expression into the transport script that calls it.
#include "shell/win32/web_message_bridge.hpp"

#include "shell/win32/script_placeholder.hpp"
#include "shell/win32/web_message_transport_js.hpp"

namespace velmora {

std::string web_message_bridge_script(const BridgeSettings& settings) {
  return fill_placeholder(embedded::web_message_transport_js, "/*__VELMORA_BRIDGE__*/", bridge_script(settings));
}

}  // namespace velmora
