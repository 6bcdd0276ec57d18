#pragma once
// Registers the component types of the soldier, its gun, the crosshair and the trackpad, so content files can name
// them.

namespace bh {

class ComponentRegistry;

void RegisterPlayerComponents(ComponentRegistry& registry);

}  // namespace bh
