#pragma once
// Authored fields, declared once per class: the content loader binds them from files, spawning
// remaps the object references among them, tools can list them.
//
// A record or component declares its fields with
//   static void DescribeFields(FieldBuilder<T>& f) { f("Patches", &T::Patches); f("delay", &T::delay); }
// Field types: bool, int, float, std::string, Vector2/3/4, Quaternion, Color, enums with
// BH_ENUM_NAMES, Handle<GameObject>, Handle<SomeComponent>, records with DescribeFields, and
// std::vector of any of these.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace bh {

class GameObject;
class Component;

enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  Vector2,
  Vector3,
  Vector4,
  Quaternion,
  Color,
  Enum,
  ObjectRef,
  ComponentRef,
  Record,
  List
};

struct TypeInfo;

struct FieldInfo {
  std::string name;
  const TypeInfo* type = nullptr;
  /// The member inside an owner of the declaring type (for components: the most derived object,
  /// dynamic_cast<void*>(component)).
  std::function<void*(void*)> address;
  void* Address(void* owner) const { return address(owner); }
};

struct EnumEntry {
  const char* name;
  int value;
};

struct TypeInfo {
  FieldKind kind = FieldKind::Int;
  std::string name;
  // Enum
  std::vector<EnumEntry> enumEntries;
  int (*enumGet)(const void*) = nullptr;
  void (*enumSet)(void*, int) = nullptr;
  // Record (and component): the fields, base class fields first
  std::vector<FieldInfo> fields;
  // List
  const TypeInfo* element = nullptr;
  size_t (*listSize)(const void*) = nullptr;
  void (*listResize)(void*, size_t) = nullptr;
  void* (*listAt)(void*, size_t) = nullptr;
  // ObjectRef / ComponentRef
  Object* (*refGet)(const void*) = nullptr;
  /// Sets the reference; returns false when the object is not of the referenced type.
  bool (*refSet)(void*, Object*) = nullptr;
  /// For ComponentRef: whether a component is of the referenced type.
  bool (*refAccepts)(const Component*) = nullptr;

  const EnumEntry* FindEnum(std::string_view n) const {
    for (auto& e : enumEntries)
      if (n == e.name) return &e;
    return nullptr;
  }
  const FieldInfo* FindField(std::string_view n) const {
    for (auto& f : fields)
      if (n == f.name) return &f;
    return nullptr;
  }
};

template <class T>
struct EnumNames;  // specialise with BH_ENUM_NAMES

template <class T>
concept HasEnumNames = requires {
  EnumNames<T>::entries;
};

/// The authored name of an enumeration value, or null for a value without one.
template <HasEnumNames T>
const char* EnumValueName(T value) {
  for (const auto& e : EnumNames<T>::entries)
    if (e.value == static_cast<int>(value)) return e.name;
  return nullptr;
}

template <class T>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {};

template <class T>
struct IsHandle : std::false_type {};
template <class U>
struct IsHandle<Handle<U>> : std::true_type {};

template <class T>
class FieldBuilder;

template <class T>
concept HasDescribeFields = requires(FieldBuilder<T>& b) {
  T::DescribeFields(b);
};

template <class T>
const TypeInfo& TypeOf();

template <class T>
class FieldBuilder {
 public:
  explicit FieldBuilder(TypeInfo& info) : info_(info) {}
  template <class M>
  FieldBuilder& operator()(const char* name, M T::*member) {
    FieldInfo f;
    f.name = name;
    f.type = &TypeOf<M>();
    f.address = [member](void* owner) -> void* { return &(static_cast<T*>(owner)->*member); };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  /// Pulls in the fields of a base class (and of its bases).
  template <class B>
  void Base() {
    for (FieldInfo f : TypeOf<B>().fields) {
      auto inner = std::move(f.address);
      f.address = [inner](void* owner) -> void* { return inner(static_cast<B*>(static_cast<T*>(owner))); };
      info_.fields.push_back(std::move(f));
    }
  }

 private:
  TypeInfo& info_;
};

template <class T>
const TypeInfo& TypeOf() {
  static const TypeInfo info = [] {
    TypeInfo t;
    if constexpr (std::is_same_v<T, bool>)
      t.kind = FieldKind::Bool, t.name = "bool";
    else if constexpr (std::is_same_v<T, int>)
      t.kind = FieldKind::Int, t.name = "int";
    else if constexpr (std::is_same_v<T, float>)
      t.kind = FieldKind::Float, t.name = "float";
    else if constexpr (std::is_same_v<T, std::string>)
      t.kind = FieldKind::String, t.name = "string";
    else if constexpr (std::is_same_v<T, Vector2>)
      t.kind = FieldKind::Vector2, t.name = "Vector2";
    else if constexpr (std::is_same_v<T, Vector3>)
      t.kind = FieldKind::Vector3, t.name = "Vector3";
    else if constexpr (std::is_same_v<T, Vector4>)
      t.kind = FieldKind::Vector4, t.name = "Vector4";
    else if constexpr (std::is_same_v<T, Quaternion>)
      t.kind = FieldKind::Quaternion, t.name = "Quaternion";
    else if constexpr (std::is_same_v<T, Color>)
      t.kind = FieldKind::Color, t.name = "Color";
    else if constexpr (std::is_enum_v<T>) {
      static_assert(HasEnumNames<T>, "enum fields need BH_ENUM_NAMES");
      t.kind = FieldKind::Enum;
      std::string_view full = EnumNames<T>::name;  // may carry namespaces: keep the last name
      size_t colon = full.rfind("::");
      t.name = std::string(colon == std::string_view::npos ? full : full.substr(colon + 2));
      t.enumEntries.assign(std::begin(EnumNames<T>::entries), std::end(EnumNames<T>::entries));
      t.enumGet = [](const void* p) { return static_cast<int>(*static_cast<const T*>(p)); };
      t.enumSet = [](void* p, int v) { *static_cast<T*>(p) = static_cast<T>(v); };
    } else if constexpr (IsVector<T>::value) {
      using E = typename T::value_type;
      t.kind = FieldKind::List;
      t.element = &TypeOf<E>();
      t.name = "list of " + t.element->name;
      t.listSize = [](const void* p) { return static_cast<const T*>(p)->size(); };
      t.listResize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
      t.listAt = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
    } else if constexpr (IsHandle<T>::value) {
      using Target = std::remove_cvref_t<decltype(*std::declval<T>().Get())>;
      t.kind = std::is_same_v<Target, GameObject> ? FieldKind::ObjectRef : FieldKind::ComponentRef;
      if constexpr (std::is_same_v<Target, GameObject>)
        t.name = "GameObject";
      else
        t.name = Target::TypeName();
      t.refGet = [](const void* p) -> Object* { return static_cast<const T*>(p)->Get(); };
      t.refSet = [](void* p, Object* o) {
        auto* typed = dynamic_cast<Target*>(o);
        if (o && !typed) return false;
        static_cast<T*>(p)->Reset(typed);
        return true;
      };
      if constexpr (!std::is_same_v<Target, GameObject>)
        t.refAccepts = [](const Component* c) { return dynamic_cast<const Target*>(c) != nullptr; };
    } else if constexpr (HasDescribeFields<T> || std::is_base_of_v<Component, T>) {
      t.kind = FieldKind::Record;
      if constexpr (requires { T::TypeName(); })
        t.name = T::TypeName();
      else
        t.name = "record";
      FieldBuilder<T> b(t);
      if constexpr (requires { typename T::Super; }) {
        if constexpr (!std::is_same_v<typename T::Super, T>) b.template Base<typename T::Super>();
      }
      if constexpr (HasDescribeFields<T>) T::DescribeFields(b);
    } else {
      static_assert(sizeof(T) == 0, "type cannot be an authored field");
    }
    return t;
  }();
  return info;
}

}  // namespace bh

/// Names an enum's values for content files: BH_ENUM_NAMES(WeaponType, {"Rifle", 0}, {"Shotgun", 1})
#define BH_ENUM_NAMES(EnumType, ...)                          \
  template <>                                                 \
  struct bh::EnumNames<EnumType> {                            \
    static constexpr const char* name = #EnumType;            \
    static constexpr bh::EnumEntry entries[] = {__VA_ARGS__}; \
  }
