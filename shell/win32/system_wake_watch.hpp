// The system's word on the network, from its network list manager: whether there is one now,
// and a call at each change.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <netlistmgr.h>
#include <wrl/client.h>

#include <functional>

namespace velmora {

class SystemWakeWatch {
 public:
  // `changed` runs on this thread, through its message loop, each time the system reports a
  // change, with whether a network is connected then. The thread must be in a single-threaded COM
  // apartment. Where the system has no network list manager, nothing is reported and the network
  // counts as there.
  explicit SystemWakeWatch(std::function<void(bool connected)> changed);
  SystemWakeWatch(const SystemWakeWatch&) = delete;
  SystemWakeWatch& operator=(const SystemWakeWatch&) = delete;
  ~SystemWakeWatch();

  [[nodiscard]] bool available() const;

 private:
  Microsoft::WRL::ComPtr<INetworkListManager> manager_;
  Microsoft::WRL::ComPtr<IConnectionPoint> events_;
  DWORD cookie_ = 0;
};

}  // namespace velmora
