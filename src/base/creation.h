#pragma once

#include <functional>
#include <map>
#include <new>
#include <string>

#include "base/component.h"

namespace platform {

// Where a class may be served from; the application allows all three.
enum ClassContext : unsigned {
  kInprocServer = 0x1,
  kInprocHandler = 0x2,
  kLocalServer = 0x4,
  kAllContexts = kInprocServer | kInprocHandler | kLocalServer,
};

// Makes a new object of a registered class and answers the asked interface
// into *out (with one reference), or fails.
using ClassFactory = std::function<Status(InterfaceId iid, void** out)>;

// The table of classes that CreateInstance can make. Imaging registers the real
// components at start-up; tests register fakes under the same identities.
void RegisterClass(ClassId clsid, ClassFactory factory);
bool IsClassRegistered(ClassId clsid);

// The factory of a class C made with its default constructor: it answers the
// asked interface, and the object goes again at once when it has not got it.
template <class C>
ClassFactory FactoryOf() {
  return [](InterfaceId iid, void** out) -> Status {
    if (!out) return E_POINTER;
    *out = nullptr;
    C* object = new (std::nothrow) C();
    if (!object) return E_OUTOFMEMORY;
    object->AddRef();
    const Status s = object->QueryInterface(iid, out);
    object->Release();
    return s;
  };
}

// Saves the class table and puts it back when it goes (for tests).
class ClassTableScope {
 public:
  ClassTableScope();
  ~ClassTableScope();
  ClassTableScope(const ClassTableScope&) = delete;
  ClassTableScope& operator=(const ClassTableScope&) = delete;

 private:
  std::map<std::string, ClassFactory, std::less<>> saved_;
};

// Prepares the component system for the calling thread. Always succeeds here;
// S_FALSE when it was already prepared.
Status InitializeComponentSystem();

// The three creation steps' first: an object of the class, asked for iid.
Status CreateInstance(ClassId clsid, unsigned contexts, InterfaceId iid, void** out);

// The second: starts an object that needs it (IRunnable); others just succeed.
Status RunObject(IComponent* object);

// The three steps for a long-lived component: create asking for the basic
// interface, run it, query I. Any failure leaves the result empty, silently.
template <class I>
Ref<I> CreateComponent(ClassId clsid) {
  Ref<IComponent> basic;
  if (Failed(CreateInstance(clsid, kAllContexts, IComponent::kIid, basic.PutVoid()))) return {};
  if (Failed(RunObject(basic.get()))) return {};
  Ref<I> result;
  if (Failed(basic.QueryInto(result))) return {};
  return result;
}

// The same steps for a per-use value object (rectangle, point): a failure raises
// at once, except E_NOINTERFACE, which leaves the result empty so that its first
// use raises E_POINTER.
template <class I>
Ref<I> CreateValueObject(ClassId clsid) {
  Ref<IComponent> basic;
  Status s = CreateInstance(clsid, kAllContexts, IComponent::kIid, basic.PutVoid());
  if (Succeeded(s)) s = RunObject(basic.get());
  Ref<I> result;
  if (Succeeded(s)) s = basic.QueryInto(result);
  if (s == E_NOINTERFACE) return {};
  Check(s);
  return result;
}

}  // namespace platform
