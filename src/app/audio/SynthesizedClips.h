#pragma once
// Every sound the game plays by name, synthesised by the game itself (no asset files).

namespace bh {

class Game;

/// How the clips are made.
enum class ClipSynthesis {
  /// All of them now, on several threads (a window game, whose first sounds must not wait).
  AtOnce,
  /// For a game whose sound goes nowhere (headless), which reads clips' lengths, never their
  /// samples: each clip is made when it is first played or measured, and the music beds, whose
  /// length is known beforehand, are given only their length.
  OnFirstUse,
};

/// Registers one synthesised clip under every sound name the game uses, in AudioClips(game).
void RegisterSynthesizedClips(Game& game, ClipSynthesis when = ClipSynthesis::AtOnce);

}  // namespace bh
