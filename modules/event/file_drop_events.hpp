// Files dragged onto a window from other programs, told to that window's pages as events.
#pragma once

#include "modules/dropped_files.hpp"
#include "modules/event/event_router.hpp"
#include "modules/physical_pixels.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The events' names. Payloads: enter {"paths": [...], "position": {"x", "y"}}, over {"position"},
// drop {"paths", "position"}, leave null. Positions are physical pixels from the web view's
// top-left corner.
inline constexpr std::string_view kDragEnterEvent = "velmora://drag-enter";
inline constexpr std::string_view kDragOverEvent = "velmora://drag-over";
inline constexpr std::string_view kDragDropEvent = "velmora://drag-drop";
inline constexpr std::string_view kDragLeaveEvent = "velmora://drag-leave";

// A backend calls these from its drag-and-drop handling, on the main thread, for the window the
// drag is over: enter once, over while the pointer moves, then drop or leave.
class FileDropEvents {
 public:
  FileDropEvents(std::shared_ptr<EventRouter> router, std::shared_ptr<DroppedFiles> dropped);

  void enter(std::string_view window_label, const std::vector<std::string>& paths, PhysicalPosition position);
  void over(std::string_view window_label, PhysicalPosition position);
  // Remembers the paths first, so a page may read them as soon as it hears of them.
  void drop(std::string_view window_label, const std::vector<std::string>& paths, PhysicalPosition position);
  void leave(std::string_view window_label);

 private:
  std::shared_ptr<EventRouter> router_;
  std::shared_ptr<DroppedFiles> dropped_;
};

}  // namespace velmora
