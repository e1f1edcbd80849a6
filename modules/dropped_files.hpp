// The files the user dropped on the window in this run: the only files a page may have read.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace velmora {

// Filled by the window shell as drops arrive, read by the image module; both on the main thread.
// Paths are kept and compared as the exact text the drop event gave the page, with no
// normalisation: "/a/../b" could lead through a link somewhere else than the text suggests.
class DroppedFiles {
 public:
  void add(std::string path);
  [[nodiscard]] bool contains(std::string_view path) const;

 private:
  std::set<std::string, std::less<>> paths_;
};

}  // namespace velmora
