#pragma once
// Every sound the game plays by name, synthesised at start-up (no asset files).

namespace bh {

class Game;

/// Registers one synthesised clip under every sound name the game uses, in AudioClips(game).
void RegisterSynthesizedClips(Game& game);

}  // namespace bh
