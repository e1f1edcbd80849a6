// The system's network list manager as the stand-in plays it, in the program's own process.
#pragma once

#include "engine_objects.hpp"

#include <netlistmgr.h>
#include <ocidl.h>
#include <olectl.h>

namespace standin {

// The system's network list manager as the stand-in plays it, registered in the program's
// process in place of the system's (which under Wine never reports a change): its connectivity
// is the scenario's, and it calls the shell's sink when the scenario says the network changed.
class ConnectionPoint final : public ComObject<IConnectionPoint> {
 public:
  ConnectionPoint() : ComObject({&IID_IConnectionPoint}) {}
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    sink->QueryInterface(IID_INetworkListManagerEvents, reinterpret_cast<void**>(sink_.ReleaseAndGetAddressOf()));
    *cookie = 1;
    record({{"event", "network_advised"}, {"sink", sink_ != nullptr}});
    return sink_ ? S_OK : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override {
    sink_.Reset();
    record({{"event", "network_unadvised"}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
  ComPtr<INetworkListManagerEvents> sink_;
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
    if (point_->sink_) point_->sink_->ConnectivityChanged(connectivity);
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
