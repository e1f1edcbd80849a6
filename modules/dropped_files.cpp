// Remembers dropped paths for the rest of the run.
#include "modules/dropped_files.hpp"

namespace velmora {

void DroppedFiles::add(std::string path) {
  if (!path.empty()) paths_.insert(std::move(path));
}

bool DroppedFiles::contains(std::string_view path) const { return paths_.find(path) != paths_.end(); }

}  // namespace velmora
