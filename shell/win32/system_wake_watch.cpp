// The system's word on the network, from its network list manager: whether there is one now,
// and a call at each change.
#include "shell/win32/system_wake_watch.hpp"

#include "shell/win32/com_object.hpp"
#include "shell/win32/message_loop_task.hpp"

#include <ocidl.h>

#include <utility>

namespace velmora {
namespace {

using Microsoft::WRL::ComPtr;

// A network with traffic on it, local or to the Internet.
bool is_connected(NLM_CONNECTIVITY connectivity) {
  constexpr int kWithTraffic = NLM_CONNECTIVITY_IPV4_SUBNET | NLM_CONNECTIVITY_IPV4_LOCALNETWORK |
                               NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_SUBNET |
                               NLM_CONNECTIVITY_IPV6_LOCALNETWORK | NLM_CONNECTIVITY_IPV6_INTERNET;
  return (static_cast<int>(connectivity) & kWithTraffic) != 0;
}

// https://learn.microsoft.com/en-us/windows/win32/api/netlistmgr/nf-netlistmgr-inetworklistmanagerevents-connectivitychanged
class ConnectivityEvents final : public ComObject<INetworkListManagerEvents> {
 public:
  explicit ConnectivityEvents(std::function<void(bool connected)> changed)
      : ComObject({&IID_INetworkListManagerEvents}), changed_(std::move(changed)) {}

  // Called by the system through COM: nothing may unwind out of it. The call may come on a thread
  // of the system's, not the window's (an agile sink is "called on any thread"): the report is
  // heard on the window's loop, where the web view and its pages live.
  HRESULT STDMETHODCALLTYPE ConnectivityChanged(NLM_CONNECTIVITY connectivity) override {
    try {
      if (changed_) post_to_message_loop([changed = changed_, connected = is_connected(connectivity)] { changed(connected); });
      return S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  std::function<void(bool connected)> changed_;
};

}  // namespace

SystemWakeWatch::SystemWakeWatch(std::function<void(bool connected)> changed) {
  if (FAILED(CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_INetworkListManager,
                              reinterpret_cast<void**>(manager_.GetAddressOf())))) {
    return;
  }
  ComPtr<IConnectionPointContainer> points;
  if (FAILED(manager_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(points.GetAddressOf()))) ||
      FAILED(points->FindConnectionPoint(IID_INetworkListManagerEvents, events_.GetAddressOf()))) {
    events_.Reset();
    return;
  }
  ComPtr<ConnectivityEvents> sink;
  sink.Attach(new ConnectivityEvents(std::move(changed)));
  if (FAILED(events_->Advise(sink.Get(), &cookie_))) events_.Reset();
}

SystemWakeWatch::~SystemWakeWatch() {
  if (events_) events_->Unadvise(cookie_);
}

bool SystemWakeWatch::available() const {
  NLM_CONNECTIVITY connectivity = NLM_CONNECTIVITY_DISCONNECTED;
  if (!manager_ || FAILED(manager_->GetConnectivity(&connectivity))) return true;
  return is_connected(connectivity);
}

}  // namespace velmora
