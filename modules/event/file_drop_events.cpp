// Turning a drag over a window into the drag-and-drop events of its pages.
#include "modules/event/file_drop_events.hpp"

#include "modules/window/window_json.hpp"

#include <stdexcept>
#include <utility>

namespace velmora {

FileDropEvents::FileDropEvents(std::shared_ptr<EventRouter> router, std::shared_ptr<DroppedFiles> dropped)
    : router_(std::move(router)), dropped_(std::move(dropped)) {
  if (!router_ || !dropped_) throw std::invalid_argument("file drop events need a router and a record of drops");
}

// The paths are only told to the pages here. They enter the record of dropped files on drop, so a
// drag that merely passes over the window adds nothing to it.
void FileDropEvents::enter(std::string_view window_label, const std::vector<std::string>& paths,
                           PhysicalPosition position) {
  router_->emit_to(window_label, kDragEnterEvent, {{"paths", paths}, {"position", to_json(position)}});
}

// Carries no paths; a page that needs them during the drag has to keep those from enter.
void FileDropEvents::over(std::string_view window_label, PhysicalPosition position) {
  router_->emit_to(window_label, kDragOverEvent, {{"position", to_json(position)}});
}

void FileDropEvents::drop(std::string_view window_label, const std::vector<std::string>& paths,
                          PhysicalPosition position) {
  // The record skips an empty path, while the event below still lists it as given.
  for (const std::string& path : paths) dropped_->add(path);
  router_->emit_to(window_label, kDragDropEvent, {{"paths", paths}, {"position", to_json(position)}});
}

// The nullptr becomes a JSON null payload, so listeners get no position for a leave.
void FileDropEvents::leave(std::string_view window_label) { router_->emit_to(window_label, kDragLeaveEvent, nullptr); }

}  // namespace velmora
