#pragma once
// Registers the component types of the weapons area, so content files can name them.

namespace bh {

class ComponentRegistry;

void RegisterWeaponsComponents(ComponentRegistry& registry);

}  // namespace bh
