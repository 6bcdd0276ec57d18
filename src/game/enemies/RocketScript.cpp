#include "game/enemies/RocketScript.h"
// SKELETON
namespace bh {
void RocketScript::Init(Vector3, GameObject*) {}
void RocketScript::Update() {}
void RocketScript::DescribeFields(FieldBuilder<RocketScript>&) {}
}  // namespace bh
