// One COM handler object around a C++ function: the engine's completion and event handlers.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <utility>

namespace velmora {

template <class Interface, class Invoke = decltype(&Interface::Invoke)>
class ComCallback;

// Every handler interface of the engine is IUnknown plus one Invoke method; its arguments are
// taken from that method, so a handler is written as a lambda of the same shape.
template <class Interface, class Owner, class... Args>
class ComCallback<Interface, HRESULT (STDMETHODCALLTYPE Owner::*)(Args...)> final : public Interface {
 public:
  using Function = std::function<HRESULT(Args...)>;

  ComCallback(const IID& id, Function function) : id_(id), function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID asked, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(asked, IID_IUnknown) || IsEqualIID(asked, id_)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  ~ComCallback() = default;

  const IID& id_;
  Function function_;
  std::atomic<ULONG> references_{1};
};

template <class Interface, class Function>
Microsoft::WRL::ComPtr<Interface> make_callback(const IID& id, Function&& function) {
  Microsoft::WRL::ComPtr<Interface> handler;
  handler.Attach(new ComCallback<Interface>(id, std::forward<Function>(function)));
  return handler;
}

}  // namespace velmora
