// The profile's lock: one running program per data folder, even where no session bus tells two
// starts apart.
#pragma once

#include <string>

namespace velmora {

class InstanceLock {
 public:
  enum class State {
    taken,      // this process holds the profile until it ends
    held,       // another running process holds it
    unusable,   // the lock file cannot be opened; the profile's own failure comes later
  };

  // Takes an exclusive lock on "instance.lock" in `data_folder`. The lock belongs to the open
  // file, so it ends with the process however it ends: a file left by a dead process is taken over.
  explicit InstanceLock(const std::string& data_folder);
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  [[nodiscard]] State state() const { return state_; }

 private:
  int fd_ = -1;
  State state_ = State::unusable;
};

}  // namespace velmora
