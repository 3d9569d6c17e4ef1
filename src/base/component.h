#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/status.h"

namespace platform {

// Interface and class identities are names; they only need to be unique.
using InterfaceId = std::string_view;
using ClassId = std::string_view;

// The basic interface of every component object: identity, counting, queries.
class IComponent {
 public:
  static constexpr InterfaceId kIid = "platform.IComponent";
  virtual Status QueryInterface(InterfaceId iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IComponent() = default;
};

// Optional interface of objects that need to be started after creation (RunObject).
class IRunnable : public IComponent {
 public:
  static constexpr InterfaceId kIid = "platform.IRunnable";
  virtual Status Run() = 0;

 protected:
  ~IRunnable() = default;
};

// A counted reference to one interface of a component. Every call through it
// tests it first: an empty reference raises E_POINTER without calling anything.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Takes over a reference the caller already owns (no AddRef).
  static Ref Adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Shares a reference (AddRef).
  static Ref Share(T* p) {
    if (p) p->AddRef();
    return Adopt(p);
  }
  Ref(const Ref& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ref() { Reset(); }

  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

  T* operator->() const {
    if (!p_) throw ComponentError(E_POINTER);
    return p_;
  }
  T& operator*() const { return *operator->(); }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For out-parameters of the QueryInterface kind: releases what it holds first.
  void** PutVoid() {
    Reset();
    return reinterpret_cast<void**>(&p_);
  }

  // Asks the held object for another interface; empty on failure.
  template <class U>
  Status QueryInto(Ref<U>& out) const {
    out.Reset();
    if (!p_) return E_POINTER;
    return p_->QueryInterface(U::kIid, out.PutVoid());
  }

 private:
  T* p_ = nullptr;
};

// Counting and QueryInterface for a component class implementing the interfaces
// Ifaces (each derived from IComponent). Objects start with a count of 0;
// creation functions hand out the first reference.
template <class... Ifaces>
class ComponentBase : public Ifaces... {
 public:
  Status QueryInterface(InterfaceId iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IComponent::kIid) {
      *out = static_cast<IComponent*>(static_cast<First*>(this));
    } else {
      (void)((iid == Ifaces::kIid ? (*out = static_cast<Ifaces*>(this), true) : false) || ...);
      if (!*out) *out = QueryExtra(iid);
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  std::uint32_t AddRef() override { return ++count_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --count_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComponentBase() = default;
  // For interfaces a class answers besides Ifaces (rarely needed).
  virtual void* QueryExtra(InterfaceId) { return nullptr; }

 private:
  template <class F, class...>
  struct FirstOf {
    using type = F;
  };
  using First = typename FirstOf<Ifaces...>::type;
  std::atomic<std::uint32_t> count_{0};
};

// Makes a new object of C and returns a reference to its interface I.
template <class C, class I = C, class... Args>
Ref<I> MakeComponent(Args&&... args) {
  return Ref<I>::Share(static_cast<I*>(new C(std::forward<Args>(args)...)));
}

}  // namespace platform
