// Finding monitors in the desktop's list: the primary one, the one under a point.
#pragma once

#include "modules/window/window_host.hpp"

#include <optional>
#include <span>

namespace velmora {

// The monitor the system calls primary; the first one when it names none; nothing for no monitors.
[[nodiscard]] std::optional<Monitor> primary_monitor(std::span<const Monitor> monitors);

// The monitor whose area holds the point (physical pixels; right and bottom edges excluded).
[[nodiscard]] std::optional<Monitor> monitor_at(std::span<const Monitor> monitors, double x, double y);

}  // namespace velmora
