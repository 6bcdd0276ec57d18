#pragma once
// Adds every engine service to a game up front (physics, navigation, animation, cameras, effects,
// audio, input, UI events, scenes), so none is created half-way through a frame by its first user.

namespace bh {

class Game;

void InstallEngineServices(Game& game);

}  // namespace bh
