#pragma once
// Registers the component types of the menu, so content files can name them.

namespace bh {

class ComponentRegistry;

void RegisterMenuComponents(ComponentRegistry& registry);

}  // namespace bh
