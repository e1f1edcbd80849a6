// The opener's table of child processes started by its process commands; it always stays empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace velmora {

// No command of this program starts a process, so nothing ever enters the table and there is
// nothing to end at exit; it keeps the process commands' state in one place, under its own lock.
class ChildProcessTable {
 public:
  [[nodiscard]] std::size_t size() const {
    const std::lock_guard lock(mutex_);
    return children_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::string> children_;  // process id -> program
};

}  // namespace velmora
