#include "platform/ui/LayoutRebuilder.h"

#include <algorithm>
#include <vector>

#include "platform/core/Game.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"

namespace bh {

namespace {

int Depth(const Component& c) {
  int d = 0;
  for (const Transform* t = c.GetTransform(); t; t = t->GetParent()) ++d;
  return d;
}

// Sizes are worked out from the deepest groups up, since a group's needs depend on its
// children's; then rectangles are set from the top down, each object's fitter before its group,
// since a group places its children within its own (possibly just fitted) rectangle.
void Run(std::vector<Component*> controllers) {
  std::vector<std::pair<int, Component*>> byDepth;
  for (Component* c : controllers)
    if (c->IsActiveAndEnabled()) byDepth.emplace_back(Depth(*c), c);
  std::stable_sort(byDepth.begin(), byDepth.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (auto& [d, c] : byDepth)
    if (auto* g = dynamic_cast<LayoutGroup*>(c)) g->CalculateLayoutInput();
  std::stable_sort(byDepth.begin(), byDepth.end(), [](auto& a, auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return dynamic_cast<ContentSizeFitter*>(a.second) && !dynamic_cast<ContentSizeFitter*>(b.second);
  });
  for (auto& [d, c] : byDepth) {
    if (auto* f = dynamic_cast<ContentSizeFitter*>(c))
      f->SetLayout();
    else if (auto* g = dynamic_cast<LayoutGroup*>(c))
      g->SetLayout();
  }
}

}  // namespace

void LayoutRebuilder::RebuildAll(Game& game) {
  if (EventSystem* es = game.FindSystem<EventSystem>()) Run(es->LayoutControllers());
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& root) {
  std::vector<Component*> controllers;
  for (LayoutGroup* g : root.GetGameObject()->GetComponentsInChildren<LayoutGroup>()) controllers.push_back(g);
  for (ContentSizeFitter* f : root.GetGameObject()->GetComponentsInChildren<ContentSizeFitter>())
    controllers.push_back(f);
  Run(std::move(controllers));
}

}  // namespace bh
