// The profile's lock: one running program per data folder, even where no session bus tells two
// starts apart.
#include "shell/gtk/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace velmora {

InstanceLock::InstanceLock(const std::string& data_folder) {
  const std::string path = data_folder + "/instance.lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    return;
  }
  int result = 0;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    state_ = State::taken;
  } else if (errno == EWOULDBLOCK) {
    state_ = State::held;
  }
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

}  // namespace velmora
