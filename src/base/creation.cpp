#include "base/creation.h"

namespace platform {
namespace {

std::map<std::string, ClassFactory, std::less<>>& Classes() {
  static std::map<std::string, ClassFactory, std::less<>> classes;
  return classes;
}

bool g_initialized = false;

}  // namespace

void RegisterClass(ClassId clsid, ClassFactory factory) {
  Classes()[std::string(clsid)] = std::move(factory);
}

bool IsClassRegistered(ClassId clsid) { return Classes().find(clsid) != Classes().end(); }

ClassTableScope::ClassTableScope() : saved_(Classes()) {}
ClassTableScope::~ClassTableScope() { Classes() = std::move(saved_); }

Status InitializeComponentSystem() {
  if (g_initialized) return S_FALSE;
  g_initialized = true;
  return S_OK;
}

Status CreateInstance(ClassId clsid, unsigned contexts, InterfaceId iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if ((contexts & kAllContexts) == 0) return E_INVALIDARG;
  auto& classes = Classes();
  auto it = classes.find(clsid);
  if (it == classes.end()) return REGDB_E_CLASSNOTREG;
  return it->second(iid, out);
}

Status RunObject(IComponent* object) {
  if (!object) return E_INVALIDARG;
  Ref<IRunnable> runnable;
  if (Failed(object->QueryInterface(IRunnable::kIid, runnable.PutVoid()))) return S_OK;
  return runnable->Run();
}

}  // namespace platform
