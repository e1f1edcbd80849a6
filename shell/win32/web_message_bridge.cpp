// Putting the bridge's function expression into the transport script that calls it.
#include "shell/win32/web_message_bridge.hpp"

#include "shell/win32/web_message_transport_js.hpp"

#include <stdexcept>

namespace velmora {

std::string web_message_bridge_script(const BridgeSettings& settings) {
  constexpr std::string_view placeholder = "/*__VELMORA_BRIDGE__*/";
  const std::string_view transport = embedded::web_message_transport_js;
  const std::size_t at = transport.find(placeholder);
  if (at == std::string_view::npos) throw std::logic_error("the transport script lacks its bridge placeholder");
  return std::string(transport.substr(0, at)) + bridge_script(settings) +
         std::string(transport.substr(at + placeholder.size()));
}

}  // namespace velmora
