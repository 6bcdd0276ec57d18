#pragma once
// The four ways a manager class reaches its one instance. The cached instance lives in the
// game's state, never in a C++ static, so independent games do not share it.
//   FindAndKeep   - found in the loaded scenes on first access and kept (found again once gone)
//   SearchEvery   - searched for on every access
//   LastCreated   - each new instance registers itself when created; the last one wins
//   KeepFirst     - the first instance stays; a later duplicate destroys its own object
#include "platform/core/Game.h"

namespace bh {

template <class T>
struct SingletonSlot {
  Handle<T> instance;
};

namespace Singleton {

/// The kept instance, searching the loaded scenes' active objects when there is none (a hidden
/// object, such as a level not being played, is not the instance).
template <class T>
T* FindAndKeep(Game& game = Game::Current()) {
  auto& slot = game.State<SingletonSlot<T>>();
  if (T* t = slot.instance.Get()) return t;
  T* found = game.FindObjectOfType<T>(false);
  slot.instance.Reset(found);
  return found;
}

/// A fresh search of the loaded scenes' active objects.
template <class T>
T* SearchEvery(Game& game = Game::Current()) {
  return game.FindObjectOfType<T>(false);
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
