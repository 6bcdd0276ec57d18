#include "platform/ui/CanvasGroup.h"

#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace bh {

namespace {
// Visits the enabled groups from 'object' upwards until one ignores its parents; 'visit'
// returns false to stop early. 'stopAtOwnLayer' also stops above a canvas with its own
// drawing layer, as pointer hit tests do.
template <class F>
void WalkGroups(const GameObject& object, bool stopAtOwnLayer, F&& visit) {
  for (const GameObject* g = &object; g; g = g->Parent()) {
    bool last = false;
    const RectTransform* rt = RectTransform::Of(*g);
    const std::vector<CanvasGroup*> found = rt ? std::vector<CanvasGroup*>{} : g->GetComponents<CanvasGroup>();
    for (CanvasGroup* group : rt ? rt->Parts().groups : found) {
      if (!group->IsEnabled()) continue;
      if (!visit(*group)) return;
      if (group->ignoreParentGroups) last = true;
    }
    if (stopAtOwnLayer) {
      const Canvas* c = rt ? rt->Parts().canvas : g->GetComponent<Canvas>();
      if (c && c->IsEnabled() && c->overrideSorting) last = true;
    }
    if (last) return;
  }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
  float a = 1.0f;
  WalkGroups(object, false, [&](const CanvasGroup& g) {
    a *= Mathf::Clamp01(g.alpha);
    return true;
  });
  return a;
}

bool CanvasGroup::GroupsAllowInteraction(const GameObject& object) {
  bool allow = true;
  WalkGroups(object, false, [&](const CanvasGroup& g) {
    allow = g.interactable;
    return allow;
  });
  return allow;
}

bool CanvasGroup::GroupsBlockRaycasts(const GameObject& object) {
  bool blocks = true;
  WalkGroups(object, true, [&](const CanvasGroup& g) {
    blocks = g.blocksRaycasts;
    return blocks;
  });
  return blocks;
}

}  // namespace bh
