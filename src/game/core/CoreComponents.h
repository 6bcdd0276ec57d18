#pragma once
// Registers the component types of the level bridge, the in-level manager, the level flow and the additive scene
// loader, so content files can name them.

namespace bh {

class ComponentRegistry;

void RegisterCoreComponents(ComponentRegistry& registry);

}  // namespace bh
