#pragma once
// Registers the game's component types, so content files can name them.

namespace bh {

class ComponentRegistry;

void RegisterGameComponents(ComponentRegistry& registry);

}  // namespace bh
