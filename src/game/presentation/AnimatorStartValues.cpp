/*
 * Resolves the animator on enable, taking the one on its own object when the field is empty, then
 * sets the listed integers in order, so of two rows naming the same parameter the later value
 * stands.
 */
#include "game/presentation/AnimatorStartValues.h"

#include <fmt/format.h>

#include "platform/core/Game.h"

namespace bh {

void AnimatorStartValues::DescribeFields(FieldBuilder<AnimatorStartValues>& f) {
  f("animator", &AnimatorStartValues::animator)("ints", &AnimatorStartValues::ints);
}

void AnimatorStartValues::OnEnable() {
  if (!animator) animator = GetComponent<Animator>();
  Animator* a = animator.Get();
  if (!a) {
    GetGame().GetLog().Warning(fmt::format("AnimatorStartValues on '{}': no animator", GetName()), GetName());
    return;
  }
  for (const AnimatorStartInt& p : ints) {
    // An unknown parameter only costs its own row; the remaining rows are still written.
    if (!a->HasParameter(p.parameter)) {
      GetGame().GetLog().Warning(
          fmt::format("AnimatorStartValues on '{}': the controller has no parameter '{}'", GetName(), p.parameter),
          GetName());
      continue;
    }
    a->SetInteger(p.parameter, p.value);
  }
}

}  // namespace bh
