#pragma once
// Run-time state of a component that a spawned copy must not inherit: copying gives a fresh value.
#include <utility>

namespace bh {

template <class T>
struct FreshOnCopy {
  T value{};
  FreshOnCopy() = default;
  FreshOnCopy(const FreshOnCopy&) {}
  FreshOnCopy& operator=(const FreshOnCopy&) {
    value = T{};
    return *this;
  }
  T* operator->() { return &value; }
  const T* operator->() const { return &value; }
};

}  // namespace bh
