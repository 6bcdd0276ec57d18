#pragma once
// The four ways a manager class reaches its one instance. The cached instance lives in the
// game's state, never in a C++ static, so independent games do not share it.
//   FindAndKeep   - found among the shown instances on first access and kept (found again once gone)
//   SearchEvery   - looked up among the shown instances on every access
//   LastCreated   - each new instance registers itself when created; the last one wins
//   KeepFirst     - the first instance stays; a later duplicate destroys its own object
// A class in a registry (its own, or a base's declared with BH_REGISTERED_ROLE) is looked up
// there; any other class by a search of the loaded scenes.
#include "platform/core/Game.h"
#include "platform/core/Registry.h"

namespace bh {

template <class T>
struct SingletonSlot {
  Handle<T> instance;
};

namespace Singleton {

/// The first active and enabled instance of a class in a registry: the first of its own, or of
/// the registry of the role it plays. Never searches the scene.
template <class T>
requires requires { typename T::RegisteredRole; }
T* FirstRegistered(Game& game) {
  using Role = typename T::RegisteredRole;
  if constexpr (std::is_same_v<Role, T>) {
    return Registry<T>(game).First();
  } else {
    for (Role* member : Registry<Role>(game))
      if (T* t = dynamic_cast<T*>(member)) return t;
    return nullptr;
  }
}

/// The first active and enabled instance of T: from its registry (above); a scene search for
/// classes outside any registry.
template <class T>
T* FirstShown(Game& game) {
  if constexpr (requires { typename T::RegisteredRole; })
    return FirstRegistered<T>(game);
  else
    return game.FindObjectOfType<T>(false);
}

/// The kept instance, looking for a shown one when there is none (a hidden object, such as a
/// level not being played, is not the instance).
template <class T>
T* FindAndKeep(Game& game = Game::Current()) {
  auto& slot = game.State<SingletonSlot<T>>();
  if (T* t = slot.instance.Get()) return t;
  T* found = FirstShown<T>(game);
  slot.instance.Reset(found);
  return found;
}

/// A fresh look-up of the shown instance on every access.
template <class T>
T* SearchEvery(Game& game = Game::Current()) {
  return FirstShown<T>(game);
}

/// Called by an instance when it is created: it becomes the instance.
template <class T>
void RegisterLast(T& self) {
  self.GetGame().template State<SingletonSlot<T>>().instance.Reset(&self);
}

/// Called by an instance when it is created. Returns false (and destroys the instance's object)
/// when another instance already exists.
template <class T>
bool KeepFirst(T& self, bool persistAcrossScenes = false) {
  Game& game = self.GetGame();
  auto& slot = game.template State<SingletonSlot<T>>();
  T* existing = slot.instance.Get();
  if (existing && existing != &self) {
    game.Destroy(self.GetGameObject());
    return false;
  }
  slot.instance.Reset(&self);
  if (persistAcrossScenes) game.DontDestroyOnLoad(*self.GetGameObject());
  return true;
}

/// The registered instance, or null when none is alive.
template <class T>
T* Registered(Game& game = Game::Current()) {
  return game.State<SingletonSlot<T>>().instance.Get();
}

/// Forgets 'self' if it is the registered instance (call from OnDestroy).
template <class T>
void Unregister(T& self) {
  auto& slot = self.GetGame().template State<SingletonSlot<T>>();
  if (slot.instance.Get() == &self) slot.instance.Reset();
}

}  // namespace Singleton
}  // namespace bh
