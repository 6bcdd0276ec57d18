#pragma once
// Registers the component types of the analytics and connectivity area, so content files can name them.

namespace bh {

class ComponentRegistry;

void RegisterAnalyticsComponents(ComponentRegistry& registry);

}  // namespace bh
