#pragma once
// Sound effects by name, as every actor plays them.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Singleton.h"

namespace bh {

/// Sound effects by name.
class LevelSound : public Component {
  BH_REGISTERED_ROLE(LevelSound)

 public:
  using Super = Component;
  virtual void PlaySFX(const std::string& name) = 0;
};

/// Plays a sound effect by name through the scene's sound front; skipped without one.
inline void PlaySfx(Game& game, const std::string& name) {
  if (LevelSound* sound = Singleton::FindAndKeep<LevelSound>(game)) sound->PlaySFX(name);
}

}  // namespace bh
