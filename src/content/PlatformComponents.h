#pragma once
// Registers every engine component that content files may name.

namespace bh {

class ComponentRegistry;

void RegisterPlatformComponents(ComponentRegistry& registry);

}  // namespace bh
