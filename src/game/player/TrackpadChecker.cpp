/*
 * Holds one pressed flag for the trackpad panel, raised by pointer-down and lowered by pointer-up
 * or disabling, for others to poll.
 */
#include "game/player/TrackpadChecker.h"

#include "platform/core/Game.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"

namespace bh {

TrackpadChecker* TrackpadChecker::Instance() { return Singleton::Registered<TrackpadChecker>(Game::Current()); }

void TrackpadChecker::Awake() { Singleton::RegisterLast(*this); }

// A panel disabled mid-press may get no pointer-up, so the press ends here.
void TrackpadChecker::OnDisable() { isPointerDown = false; }

void TrackpadChecker::OnDestroy() { Singleton::Unregister(*this); }

void TrackpadChecker::OnPointerDown(PointerEventData&) {
  isPointerDown = true;
  LogInfo("Pointer Down on Trackpad");
}

void TrackpadChecker::OnPointerUp(PointerEventData&) { isPointerDown = false; }

}  // namespace bh
