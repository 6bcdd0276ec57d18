#pragma once
// Per-class tables of methods that can be called by name: scheduled calls, animation events, the
// generic by-name message and UI bindings in scene files. Each component class lists its methods
// once in a static RegisterMethods(MethodTableBuilder<T>&); tables chain to the base class.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>

namespace bh {

class Component;

/// The optional argument of a by-name call.
using MethodArg = std::variant<std::monostate, bool, int, float, std::string>;

/// Reads an argument as T, converting between numbers; a missing or unconvertible one gives T{}.
template <class T>
T MethodArgAs(const MethodArg& arg) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (auto* s = std::get_if<std::string>(&arg)) return *s;
    return {};
  } else {
    if (auto* i = std::get_if<int>(&arg)) return static_cast<T>(*i);
    if (auto* f = std::get_if<float>(&arg)) return static_cast<T>(*f);
    if (auto* b = std::get_if<bool>(&arg)) return static_cast<T>(*b);
    return T{};
  }
}

class MethodTable {
 public:
  using Invoker = std::function<void(Component&, const MethodArg&)>;

  explicit MethodTable(const MethodTable* parent = nullptr) : parent_(parent) {}
  /// The method of that name in this class or its bases, or null.
  const Invoker* Find(std::string_view name) const {
    for (const MethodTable* t = this; t; t = t->parent_) {
      auto it = t->methods_.find(std::string(name));
      if (it != t->methods_.end()) return &it->second;
    }
    return nullptr;
  }
  void Add(std::string name, Invoker invoker) { methods_[std::move(name)] = std::move(invoker); }

 private:
  const MethodTable* parent_;
  std::unordered_map<std::string, Invoker> methods_;
};

template <class T>
class MethodTableBuilder {
 public:
  explicit MethodTableBuilder(MethodTable& table) : table_(table) {}

  void Add(std::string name, void (T::*method)()) {
    table_.Add(std::move(name), [method](Component& c, const MethodArg&) { (static_cast<T&>(c).*method)(); });
  }
  template <class A>
  void Add(std::string name, void (T::*method)(A)) {
    using Arg = std::remove_cvref_t<A>;
    table_.Add(std::move(name),
               [method](Component& c, const MethodArg& arg) { (static_cast<T&>(c).*method)(MethodArgAs<Arg>(arg)); });
  }

 private:
  MethodTable& table_;
};

template <class T>
concept HasRegisterMethods = requires(MethodTableBuilder<T>& b) {
  T::RegisterMethods(b);
};

/// The one method table of class T, built on first use and never changed after.
template <class T>
const MethodTable& MethodTableOf();

}  // namespace bh
