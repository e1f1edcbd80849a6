// One running program per user on Windows: a named mutex in the user's session, named after the
// application's identifier and the user's security identifier.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace velmora {

class InstanceMutex {
 public:
  enum class State {
    taken,     // this process made the mutex and keeps it until it ends
    held,      // a running start of this user made it: this start hands over and ends
    unusable,  // no mutex of ours to be had; the start goes on without one
  };

  // Creates or opens the mutex named by instance_mutex_name(identifier). The mutex ends with the
  // last process that has it open, however that process ends, so a crashed program never blocks
  // a later start.
  explicit InstanceMutex(std::string_view identifier);
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;
  ~InstanceMutex();

  [[nodiscard]] State state() const { return state_; }

 private:
  HANDLE mutex_ = nullptr;
  State state_ = State::unusable;
};

// "Local\<identifier>.<the user's SID>": "Local\" keeps it to the user's log-on session, the SID
// tells apart two accounts in one session. Empty when the SID cannot be read.
[[nodiscard]] std::wstring instance_mutex_name(std::string_view identifier);

}  // namespace velmora
