// One COM handler object around a C++ function: the engine's completion and event handlers.
#pragma once

#include "shell/win32/com_object.hpp"

#include <wrl/client.h>

#include <functional>
#include <memory>
#include <new>
#include <utility>

namespace velmora {

template <class Interface, class Invoke = decltype(&Interface::Invoke)>
class ComCallback;

// Every handler interface of the engine is IUnknown plus one Invoke method; its arguments are
// taken from that method, so a handler is written as a lambda of the same shape.
template <class Interface, class Owner, class... Args>
class ComCallback<Interface, HRESULT (STDMETHODCALLTYPE Owner::*)(Args...)> final : public ComObject<Interface> {
 public:
  using Function = std::function<HRESULT(Args...)>;

  ComCallback(const IID& id, Function function) : ComObject<Interface>({&id}), function_(std::move(function)) {}

  // Nothing may unwind into the engine: an exception that left a handler would cross its COM
  // boundary, which is undefined. A handler that throws fails that one event.
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return function_(args...);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  Function function_;
};

template <class Interface, class Function>
Microsoft::WRL::ComPtr<Interface> make_callback(const IID& id, Function&& function) {
  Microsoft::WRL::ComPtr<Interface> handler;
  handler.Attach(new ComCallback<Interface>(id, std::forward<Function>(function)));
  return handler;
}

// A handler that runs `member` on the owner if it still exists: the engine's handlers outlive
// nothing of ours, so they hold the owner's `self` pointer weakly.
template <class Owner, class... Args>
auto guarded(const std::shared_ptr<Owner*>& self, HRESULT (Owner::*member)(Args...)) {
  return [weak = std::weak_ptr<Owner*>(self), member](auto*, Args... args) -> HRESULT {
    const std::shared_ptr<Owner*> alive = weak.lock();
    return alive ? ((*alive)->*member)(args...) : S_OK;
  };
}

}  // namespace velmora
