#pragma once
// Every sound the game plays by name, synthesised by the game itself (no asset files).

namespace bh {

class Game;

/// How the clips are made.
enum class ClipSynthesis {
  /// All of them now, on several threads (a window game, whose first sounds must not wait).
  AtOnce,
  /// For a game whose sound goes nowhere (headless), which reads clips' lengths, never their
  /// samples: every clip is known by its length only (no samples), worked out without
  /// synthesising it when it is first played or measured.
  OnFirstUse,
};

/// Registers one synthesised clip under every sound name the game uses, in AudioClips(game).
void RegisterSynthesizedClips(Game& game, ClipSynthesis when = ClipSynthesis::AtOnce);

}  // namespace bh
