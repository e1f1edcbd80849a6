// The JSON shapes of the window module's answers, shared by every command that returns them.
#pragma once

#include "modules/window/window_host.hpp"

#include <nlohmann/json.hpp>

#include <optional>

namespace velmora {

// {"x": 0, "y": 0}
[[nodiscard]] nlohmann::json to_json(const PhysicalPosition& position);
// {"width": 0, "height": 0}
[[nodiscard]] nlohmann::json to_json(const PhysicalSize& size);
// {"name": "HDMI-1" or null, "position": {...}, "size": {...}, "scale_factor": 1.0}
[[nodiscard]] nlohmann::json to_json(const Monitor& monitor);
// A monitor, or null when there is none.
[[nodiscard]] nlohmann::json to_json(const std::optional<Monitor>& monitor);
// "light" or "dark"
[[nodiscard]] nlohmann::json to_json(Theme theme);

}  // namespace velmora
