/*
 * Hands the presentation component types to the caller's registry, one call per type. A new
 * component in this folder needs both its header and its own line here to be registered by this
 * function.
 */
#include "game/presentation/PresentationComponents.h"

#include "content/ComponentRegistry.h"
#include "game/presentation/AnimatorPoser.h"
#include "game/presentation/AnimatorStartValues.h"
#include "game/presentation/EnvironmentAtmosphere.h"
#include "game/presentation/SaveProblemNotice.h"
#include "game/presentation/SoundManager.h"

namespace bh {

void RegisterPresentationComponents(ComponentRegistry& r) {
  r.Register<SoundManager>();
  r.Register<AutoRegisterAudioSource>();
  r.Register<AnimatorPoser>();
  r.Register<AnimatorStartValues>();
  r.Register<SaveProblemNotice>();
  r.Register<EnvironmentAtmosphere>();
}

}  // namespace bh
