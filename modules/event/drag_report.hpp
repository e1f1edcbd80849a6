// What a page-side drop script reports of a drag of files over its page, for a backend whose engine
// tells only page scripts where the drag is: the report says where, never which files (those the
// backend takes from the engine itself).
#pragma once

#include "modules/physical_pixels.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace velmora {

struct DragReport {
  enum class Kind { enter, over, drop, leave };
  Kind kind = Kind::enter;
  PhysicalPosition position;  // from the web view's top-left corner; none for leave
};

// A report is small; anything longer is no report and is not read.
inline constexpr std::size_t kMaxDragReportBytes = 256;

// What a report opens with, before the run's key (see opens_with_key): the host reads no report
// without it.
inline constexpr std::string_view kDragReportKeyOpening = R"({"velmoraDragKey":")";

// Reads {"velmoraDrag": "enter" | "over" | "drop" | "leave", "position": {"x": n, "y": n}}, the
// position as whole numbers within 32 bits (leave needs none); other members (the key) play no
// part. Anything else, a page's own message among it, is nothing.
[[nodiscard]] std::optional<DragReport> read_drag_report(std::string_view json);

}  // namespace velmora
