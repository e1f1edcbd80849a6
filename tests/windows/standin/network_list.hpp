// The system's network list manager as the stand-in plays it, in the program's own process.
#pragma once

#include "engine_objects.hpp"
#include "variants.hpp"

#include <netlistmgr.h>
#include <ocidl.h>
#include <olectl.h>

#include <thread>
#include <utility>
#include <vector>

namespace standin {

// The system's network list manager as the stand-in plays it, registered in the program's
// process in place of the system's (which under Wine never reports a change): its connectivity
// is the scenario's, and it calls the shell's sink when the scenario says the network changed.
// Each Advise is a connection of its own, with its own cookie, and every connected sink hears
// every change: "Establishes an advisory connection between the connection point and the
// caller's sink object", and Unadvise "terminates an advisory connection previously established"
// by the cookie it returned.
// https://learn.microsoft.com/en-us/windows/win32/api/ocidl/nf-ocidl-iconnectionpoint-advise
class ConnectionPoint final : public ComObject<IConnectionPoint> {
 public:
  ConnectionPoint() : ComObject({&IID_IConnectionPoint}) {}
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    ComPtr<INetworkListManagerEvents> events;
    sink->QueryInterface(IID_INetworkListManagerEvents, reinterpret_cast<void**>(events.GetAddressOf()));
    record({{"event", "network_advised"}, {"sink", events != nullptr}});
    if (!events) return E_NOINTERFACE;
    *cookie = ++last_cookie_;
    sinks_.emplace_back(*cookie, events);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    std::erase_if(sinks_, [cookie](const auto& sink) { return sink.first == cookie; });
    record({{"event", "network_unadvised"}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
  void changed(NLM_CONNECTIVITY connectivity) {
    const auto sinks = sinks_;  // a sink may unadvise
    // The network list manager is a system service that calls its sinks back from threads of its
    // own; only COM's marshalling into a single-threaded apartment brings a call to the thread
    // that advised, and a sink that is agile or lives in the multithreaded apartment "can be
    // called on any thread" (Microsoft's "Processes, Threads, and Apartments", multithreaded
    // apartments). A seed delivers the report on another thread, as such a sink would get it.
    if (happens("ConnectivityChanged on a thread other than the window's")) {
      std::thread system([&sinks, connectivity] {
        for (const auto& sink : sinks) sink.second->ConnectivityChanged(connectivity);
      });
      system.join();
      return;
    }
    for (const auto& sink : sinks) sink.second->ConnectivityChanged(connectivity);
  }

 private:
  DWORD last_cookie_ = 0;
  std::vector<std::pair<DWORD, ComPtr<INetworkListManagerEvents>>> sinks_;
};

class ConnectionPoints final : public ComObject<IConnectionPointContainer> {
 public:
  explicit ConnectionPoints(ComPtr<ConnectionPoint> point)
      : ComObject({&IID_IConnectionPointContainer}), point_(std::move(point)) {}
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID id, IConnectionPoint** point) override {
    if (!IsEqualIID(id, IID_INetworkListManagerEvents)) return CONNECT_E_NOCONNECTION;
    return hand_out(point_, point);
  }

 private:
  ComPtr<ConnectionPoint> point_;
};

class NetworkList final : public ComObject<INetworkListManager> {
 public:
  NetworkList()
      : ComObject({&IID_INetworkListManager, &IID_IDispatch}), point_(make<ConnectionPoint>()),
        points_(make<ConnectionPoints>(point_)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID asked, void** object) override {
    if (object != nullptr && IsEqualIID(asked, IID_IConnectionPointContainer)) return hand_out(points_, reinterpret_cast<IConnectionPointContainer**>(object));
    return ComObject::QueryInterface(asked, object);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetNetworks(NLM_ENUM_NETWORK, IEnumNetworks**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNetwork(GUID, INetwork**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNetworkConnections(IEnumNetworkConnections**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNetworkConnection(GUID, INetworkConnection**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsConnectedToInternet(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsConnected(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetConnectivity(NLM_CONNECTIVITY* connectivity) override {
    *connectivity = connectivity_;
    return S_OK;
  }

  // The system's report of a change, as it reaches the shell's sink.
  void change(NLM_CONNECTIVITY connectivity) {
    connectivity_ = connectivity;
    record({{"event", "network_changed"}, {"connectivity", static_cast<int>(connectivity)}});
    point_->changed(connectivity);
  }

 private:
  NLM_CONNECTIVITY connectivity_ = NLM_CONNECTIVITY_DISCONNECTED;
  ComPtr<ConnectionPoint> point_;
  ComPtr<ConnectionPoints> points_;
};

class NetworkListFactory final : public ComObject<IClassFactory> {
 public:
  NetworkListFactory() : ComObject({&IID_IClassFactory}) {}
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return network_list()->QueryInterface(id, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  static const ComPtr<NetworkList>& network_list() {
    static const ComPtr<NetworkList> list = make<NetworkList>();
    return list;
  }
};

}  // namespace standin
