/*
 * Stamps each event with the game's time and calls the listeners in subscription order before Emit
 * returns; it also builds the slash-separated paths that tell objects apart.
 */
#include "game/core/GameplayEvents.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

#include "platform/core/Game.h"

namespace bh {

void GameplayEvents::Emit(Game& game, std::string name, nlohmann::json fields) {
  ++count_;
  GameplayEvent e{std::move(name), game.Time().time, std::move(fields)};
  for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i](e);
}

GameplayEvents& Events(Game& game) { return game.State<GameplayEvents>(); }

}  // namespace bh

namespace bh {

std::string ObjectPath(const GameObject& object) {
  std::string path = object.GetName();
  // Each step up prepends an ancestor, so a root object gives just its own name.
  for (Transform* t = object.GetTransform()->GetParent(); t; t = t->GetParent())
    path = t->GetGameObject()->GetName() + "/" + path;
  return path;
}

}  // namespace bh
