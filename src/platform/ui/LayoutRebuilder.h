#pragma once
// Runs the layout of UI rectangles: the event system calls RebuildAll at the start of every
// frame and again before drawing; game code that needs a list's positions right after changing
// it calls ForceRebuildLayoutImmediate.
namespace bh {

class Game;
class RectTransform;

namespace LayoutRebuilder {

/// Lays out every active layout group and content size fitter of the game.
void RebuildAll(Game& game);
/// Lays out 'root' and everything below it now.
void ForceRebuildLayoutImmediate(RectTransform& root);

}  // namespace LayoutRebuilder
}  // namespace bh
