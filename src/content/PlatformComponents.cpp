/*
 * Fills a ComponentRegistry with the engine's own component types, so that content files can name
 * them. InstallContent calls it on the empty registry of a new runtime, before the game's callback
 * adds its types and before the loader is made. Registering creates no component: it stores a
 * factory, a hook mask and type information under the type's TypeName(). The headers above are
 * needed because the factory constructs the type, which takes its full definition.
 */
#include "content/PlatformComponents.h"

#include "content/ComponentRegistry.h"
#include "platform/animation/AimIK.h"
#include "platform/animation/Animator.h"
#include "platform/animation/LimbIK.h"
#include "platform/animation/Ragdoll.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/camera/Camera.h"
#include "platform/camera/CameraBrain.h"
#include "platform/camera/CameraImpulseListener.h"
#include "platform/camera/CameraImpulseSource.h"
#include "platform/camera/CutscenePlayer.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/OffMeshLink.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/VerticalLayoutGroup.h"

namespace bh {

// A type left out here, and not added by the game, makes Find return null for its name. The order
// of the lines does not matter as long as the names differ; for equal names the later entry
// replaces the earlier one, so a game type can take the place of an engine type. Each type must be
// concrete and constructible without arguments, or Register does not compile.
void RegisterPlatformComponents(ComponentRegistry& r) {
  // Physics
  r.Register<Rigidbody>();
  r.Register<BoxCollider>();
  r.Register<SphereCollider>();
  r.Register<CapsuleCollider>();
  r.Register<MeshCollider>();
  r.Register<CharacterJoint>();
  r.Register<FixedJoint>();
  // Navigation
  r.Register<NavMeshAgent>();
  r.Register<NavMeshSettings>();
  r.Register<NavMeshSource>();
  r.Register<OffMeshLink>();
  // Animation
  r.Register<Animator>();
  r.Register<AimIK>();
  r.Register<LimbIK>();
  r.Register<Ragdoll>();
  // Cameras and cutscenes
  r.Register<Camera>();
  r.Register<CameraBrain>();
  r.Register<VirtualCamera>();
  r.Register<CameraImpulseSource>();
  r.Register<CameraImpulseListener>();
  r.Register<CutscenePlayer>();
  // Audio
  r.Register<AudioSource>();
  r.Register<AudioListener>();
  // Drawing data
  r.Register<MeshRenderer>();
  r.Register<SkinnedMeshRenderer>();
  r.Register<ParticleSystem>();
  r.Register<TrailRenderer>();
  r.Register<LineRenderer>();
  r.Register<Light>();
  // UI
  r.Register<RectTransform>();
  // The key is what TypeName() returns, not the C++ name written here, so changing that string
  // breaks content files that use the old one.
  r.Register<Canvas>();
  r.Register<CanvasScaler>();
  r.Register<GraphicRaycaster>();
  r.Register<CanvasGroup>();
  r.Register<Image>();
  r.Register<Text>();
  r.Register<Button>();
  r.Register<Slider>();
  r.Register<Toggle>();
  r.Register<ScrollRect>();
  r.Register<Mask>();
  r.Register<RectMask2D>();
  r.Register<EventTrigger>();
  r.Register<LayoutElement>();
  r.Register<ContentSizeFitter>();
  r.Register<HorizontalLayoutGroup>();
  r.Register<VerticalLayoutGroup>();
  r.Register<GridLayoutGroup>();
}

}  // namespace bh
