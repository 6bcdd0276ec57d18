#pragma once
// The component types content files may name, each with its factory and authored fields.
// Kept per game (Game::State<ComponentRegistry>()), filled at start-up by each layer.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"

namespace bh {

class ComponentRegistry {
 public:
  struct Entry {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    uint32_t hookMask = 0;
    const TypeInfo* type = nullptr;
  };

  template <class T>
  void Register() {
    static_assert(!std::is_abstract_v<T>, "only concrete components can be named in content");
    Entry e;
    e.name = T::TypeName();
    e.create = [] { return std::make_unique<T>(); };
    e.hookMask = HookMaskOf<T>();
    e.type = &TypeOf<T>();
    entries_[e.name] = std::move(e);
  }
  const Entry* Find(std::string_view name) const {
    auto it = entries_.find(std::string(name));
    return it == entries_.end() ? nullptr : &it->second;
  }
  std::vector<std::string> Names() const;
  size_t Count() const { return entries_.size(); }

 private:
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace bh
