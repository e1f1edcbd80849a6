// Writing window positions, sizes and monitors as the JSON pages receive.
#include "modules/window/window_json.hpp"

namespace velmora {

// Turns the window host's values into JSON, the larger shapes being built from the smaller: a
// monitor uses the position and size overloads.
nlohmann::json to_json(const PhysicalPosition& position) {
  return {{"x", position.x}, {"y", position.y}};
}

nlohmann::json to_json(const PhysicalSize& size) {
  return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json to_json(const Monitor& monitor) {
  // A nameless monitor keeps its "name" key, with null as the value. The primary flag is not
  // written.
  return {
      {"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json(nullptr)},
      {"position", to_json(monitor.position)},
      {"size", to_json(monitor.size)},
      {"scale_factor", monitor.scale_factor},
  };
}

nlohmann::json to_json(const std::optional<Monitor>& monitor) {
  // The dereference picks the Monitor overload; passing the optional itself would call this
  // function again without end.
  return monitor ? to_json(*monitor) : nlohmann::json(nullptr);
}

nlohmann::json to_json(Theme theme) { return theme == Theme::dark ? "dark" : "light"; }

}  // namespace velmora
