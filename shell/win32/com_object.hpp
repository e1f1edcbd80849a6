// IUnknown for our own COM objects: reference counting, and the interfaces an object answers to.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <initializer_list>
#include <vector>

namespace velmora {

// A COM object deletes itself in Release and is never deleted through an interface pointer, so
// the interfaces have, by design, no virtual destructor; ours has one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// `Interface` is the one the object implements; `ids` are the interface identifiers it answers
// to besides IUnknown (that interface's and those it extends). Created with one reference; the
// object deletes itself when the last one is released.
template <class Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID asked, void** object) override {
    if (object == nullptr) return E_POINTER;
    bool known = IsEqualIID(asked, IID_IUnknown);
    for (const IID* id : ids_) known = known || IsEqualIID(asked, *id);
    *object = known ? static_cast<Interface*>(this) : nullptr;
    if (!known) return E_NOINTERFACE;
    this->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  explicit ComObject(std::initializer_list<const IID*> ids) : ids_(ids) {}
  virtual ~ComObject() = default;

 private:
  std::vector<const IID*> ids_;
  std::atomic<ULONG> references_{1};
};

#pragma GCC diagnostic pop

}  // namespace velmora
