/*
 * Puts the area's one component type, OpenWifiSettings, into the registry passed in.
 */
#include "game/analytics/AnalyticsComponents.h"

#include "content/ComponentRegistry.h"
#include "game/analytics/OpenWifiSettings.h"

namespace bh {

void RegisterAnalyticsComponents(ComponentRegistry& r) { r.Register<OpenWifiSettings>(); }

}  // namespace bh
