#include "game/player/TrackpadChecker.h"
// SKELETON
namespace bh {
TrackpadChecker* TrackpadChecker::Instance() { return nullptr; }
void TrackpadChecker::Awake() {}
void TrackpadChecker::OnDisable() {}
void TrackpadChecker::OnDestroy() {}
void TrackpadChecker::OnPointerDown(PointerEventData&) {}
void TrackpadChecker::OnPointerUp(PointerEventData&) {}
}  // namespace bh
