#pragma once
// Registers the component types of the enemies and what they are hit by, so content files can name them.

namespace bh {

class ComponentRegistry;

void RegisterEnemiesComponents(ComponentRegistry& registry);

}  // namespace bh
