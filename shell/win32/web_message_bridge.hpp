// The bridge object on Windows: the shared bridge script, called with the web-message transport.
#pragma once

#include "bridge/transport/page_scripts.hpp"

#include <string>

namespace velmora {

[[nodiscard]] std::string web_message_bridge_script(const BridgeSettings& settings);

}  // namespace velmora
