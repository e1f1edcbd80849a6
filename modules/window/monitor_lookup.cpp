// Monitor lookups over the list a backend reports.
#include "modules/window/monitor_lookup.hpp"

#include <algorithm>

namespace velmora {

// Searches the backend's monitor list in order and returns a copy of the match, so the result
// stays valid after the list is gone.
std::optional<Monitor> primary_monitor(std::span<const Monitor> monitors) {
  const auto found = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
  if (found != monitors.end()) return *found;
  if (!monitors.empty()) return monitors.front();
  return std::nullopt;
}

std::optional<Monitor> monitor_at(std::span<const Monitor> monitors, double x, double y) {
  for (const Monitor& monitor : monitors) {
    const double left = monitor.position.x;
    const double top = monitor.position.y;
    // Half-open edges give a shared border to one monitor: with 1920-wide monitors at x 0 and
    // 1920, x = 1920 belongs to the second.
    if (x >= left && y >= top && x < left + monitor.size.width && y < top + monitor.size.height) {
      return monitor;
    }
  }
  return std::nullopt;
}

}  // namespace velmora
