#pragma once
// Registers the component types of sound and animation posing, so content files can name them.

namespace bh {

class ComponentRegistry;

void RegisterPresentationComponents(ComponentRegistry& registry);

}  // namespace bh
