#pragma once
// Small helpers for the objects that scene files hand to components.
#include "platform/core/GameObject.h"

namespace bh {

/// Shows or hides an authored object; nothing when it is not set.
inline void SetShown(const Handle<GameObject>& object, bool shown) {
  if (GameObject* g = object.Get()) g->SetActive(shown);
}

}  // namespace bh
