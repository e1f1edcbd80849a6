// Reading a drop script's report of a drag.
#include "modules/event/drag_report.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>

namespace velmora {
namespace {

// Names match exactly, case included. An unknown one gives nothing, and read_drag_report then
// refuses the whole report.
std::optional<DragReport::Kind> kind_named(const std::string& name) {
  if (name == "enter") return DragReport::Kind::enter;
  if (name == "over") return DragReport::Kind::over;
  if (name == "drop") return DragReport::Kind::drop;
  if (name == "leave") return DragReport::Kind::leave;
  return std::nullopt;
}

std::optional<std::int32_t> coordinate(const nlohmann::json& position, const char* name) {
  const auto found = position.find(name);
  // The JSON library holds 3.0 as a floating-point number, so it is refused here rather than
  // rounded.
  if (found == position.end() || !found->is_number_integer()) return std::nullopt;
  const auto value = found->get<std::int64_t>();
  // The range is checked in 64 bits, before the cast: 2147483648 is refused here, where narrowing
  // first would make it -2147483648.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<DragReport> read_drag_report(std::string_view json) {
  if (json.size() > kMaxDragReportBytes) return std::nullopt;
  // The false turns parse exceptions off: malformed text gives a discarded value, which is no
  // object and so fails the next check.
  const nlohmann::json report = nlohmann::json::parse(json, nullptr, false);
  if (!report.is_object()) return std::nullopt;
  const auto name = report.find("velmoraDrag");
  if (name == report.end() || !name->is_string()) return std::nullopt;
  const std::optional<DragReport::Kind> kind = kind_named(name->get<std::string>());
  if (!kind) return std::nullopt;
  // Leave returns before the position is looked up, so one sent along is ignored, even if
  // malformed.
  if (*kind == DragReport::Kind::leave) return DragReport{*kind, {}};
  const auto position = report.find("position");
  if (position == report.end() || !position->is_object()) return std::nullopt;
  const std::optional<std::int32_t> x = coordinate(*position, "x");
  const std::optional<std::int32_t> y = coordinate(*position, "y");
  if (!x || !y) return std::nullopt;
  return DragReport{*kind, {*x, *y}};
}

}  // namespace velmora
