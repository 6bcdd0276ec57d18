#include "game/autoplay/AutoplayBot.h"

#include <algorithm>

#include "game/core/roles/LevelHud.h"
#include "game/enemies/roles/WaveEnemy.h"
#include "game/player/CrosshairDragController.h"
#include "game/player/TrackpadChecker.h"
#include "game/player/roles/LevelPlayer.h"
#include "platform/animation/Animator.h"
#include "platform/camera/Camera.h"
#include "platform/core/Game.h"
#include "platform/core/Registry.h"
#include "platform/core/Singleton.h"
#include "platform/display/Screen.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace bh {

namespace {

constexpr int kFinger = 0;
// A person needs a moment between lifting the finger and pressing again.
constexpr double kRepressDelay = 0.25;
// How long slot 2's weapon may fail to hurt the one enemy it is tried on (its shots stopped short,
// by the soldier's own cover at the edge of its range for example) before the bot takes slot 1.
constexpr double kSlot2Patience = 15.0;
// The time a slot change takes before a press leans out with the new weapon.
constexpr double kSlotSwitchWait = 1.0;
// Weapons that fire when the finger is lifted are held this long to lean out first.
constexpr double kReleaseFireHold = 0.9;
// How much nearer than the crosshair's enemy another must be before the bot drags over to it,
// and how long it leaves the crosshair where it is after a drag.
constexpr float kNearerBy = 2.0f;
constexpr double kDragPause = 1.5;
constexpr int kRpg = 2;
// The buttons a person presses to go on: the next level after a win, a retry after a defeat, play
// on the menu. A tap waits this long (real time) after the one before, while the loading bar fills.
constexpr const char* kPanelButtons[] = {"NEXT", "RESTART", "PLAY"};
constexpr double kTapPause = 1.5;
constexpr int kSniper = 3;

// A point of a UI rectangle on the screen, by share of its width and height.
Vector2 ScreenPointOf(const RectTransform& rect, Vector2 share) {
  const auto corners = rect.GetWorldCorners();
  return {Mathf::Lerp(corners[0].x, corners[2].x, share.x), Mathf::Lerp(corners[0].y, corners[2].y, share.y)};
}

float EnemyHealthOf(Transform* aimPoint) {
  if (!aimPoint) return 0;
  WaveEnemy* enemy = aimPoint->GetGameObject()->GetComponentInParent<WaveEnemy>(true);
  return enemy ? enemy->WaveHealth() : 0;
}

}  // namespace

struct AutoplayBot::View {
  bool playing = false;  // a soldier and a crosshair exist
  int equipType = 0;     // the animation type of the weapon in the hands
  bool dead = false;
  bool inCover = false;
  bool reloading = false;
  bool firesOnRelease = false;
  CrosshairDragController* crosshair = nullptr;
  Transform* soldier = nullptr;
  Transform* target = nullptr;
  float targetHealth = 0;
  /// The soldier's health bar: the share of full health left.
  float health = 1;
  Vector2 crosshairScreen;
  Vector2 trackpadPoint;
  double now = 0;
};

AutoplayBot& AutoplayBot::Install(Game& game) {
  if (AutoplayBot* bot = game.FindSystem<AutoplayBot>()) return *bot;
  return *game.AddSystem(std::make_unique<AutoplayBot>(game));
}

AutoplayBot::View AutoplayBot::Look() const {
  View v;
  v.now = game_.Time().time;
  LevelPlayer* player = Registry<LevelPlayer>(game_).First();
  CrosshairDragController* crosshair = Singleton::FirstRegistered<CrosshairDragController>(game_);
  TrackpadChecker* trackpad = Registry<TrackpadChecker>(game_).First();
  Animator* body = player ? player->GetComponent<Animator>() : nullptr;
  if (!player || !crosshair || !trackpad || !body || !body->GetController()) return v;
  v.playing = true;
  v.dead = !player->IsEnabled();
  v.inCover = body->GetBool("Shelter") && !body->GetBool("IsMove");
  v.reloading = body->GetBool("IsReload");
  const int equipped = body->GetInteger("EquipType");
  v.equipType = equipped;
  v.firesOnRelease = equipped == kRpg || equipped == kSniper;
  v.crosshair = crosshair;
  v.soldier = player->GetTransform();
  if (crosshair->lockedOn && !crosshair->isDeactive) v.target = crosshair->currentTarget.Get();
  v.targetHealth = EnemyHealthOf(v.target);
  if (LevelHud* hud = Registry<LevelHud>(game_).First())
    if (const Image* bar = hud->brassholdPlayerHealthBar.Get()) v.health = bar->GetFillAmount();
  v.crosshairScreen = crosshair->ScreenPosition();
  if (RectTransform* pad = trackpad->GetComponent<RectTransform>()) v.trackpadPoint = ScreenPointOf(*pad, pressPoint);
  return v;
}

Button* AutoplayBot::PanelButton() const {
  Button* best = nullptr;
  size_t bestRank = std::size(kPanelButtons);
  // Runs every frame over the HUD's buttons, none of which goes on with the game during a fight:
  // the label decides first, and only a button labelled to go on has its canvas groups asked
  // whether they let it be pressed.
  for (Button* b : Registry<Button>(game_)) {
    if (!b->interactable) continue;
    const Text* label = b->GetComponentInChildren<Text>();
    if (!label) continue;
    size_t rank = 0;
    while (rank < bestRank && label->text != kPanelButtons[rank]) ++rank;
    if (rank < bestRank && b->IsInteractable()) {
      best = b;
      bestRank = rank;
    }
  }
  return best;
}

bool AutoplayBot::PressPanelButton() {
  Button* button = AfterWin(PanelButton());
  if (!button) return false;
  if (fingerDown_) {
    Release();
    return true;
  }
  const double now = game_.Time().unscaledTime;
  if (now - lastTapAt_ < kTapPause) return true;
  Input::Of(game_).InjectTap(kFinger, ScreenPointOf(*button->GetComponent<RectTransform>(), {0.5f, 0.5f}));
  lastTapAt_ = now;
  ++stats_.buttonTaps;
  return true;
}

void AutoplayBot::EndFrame() {
  if (VisitShop() || PressPanelButton()) {
    phase_ = Phase::Idle;
    return;
  }
  const View v = Look();
  if (!v.playing || v.dead) {
    if (fingerDown_) Release();
    phase_ = Phase::Idle;
    return;
  }
  switch (phase_) {
    case Phase::Idle:
      Idle(v);
      break;
    case Phase::Holding:
      Hold(v);
      break;
    case Phase::DragStart:
      DragStart(v);
      break;
    case Phase::DragMove:
      DragMove(v);
      break;
    case Phase::Released:
      Release();
      lastDamageTime_ = v.now;
      phase_ = Phase::Idle;
      break;
  }
}

double AutoplayBot::ExposureLimit(float healthShare) const {
  if (reckless) return Mathf::Infinity;
  return Mathf::Max(shortestExposure, longestExposure * Mathf::Clamp01(healthShare));
}

void AutoplayBot::TakeCover(const View& v, float pause) {
  ++stats_.coverReleases;
  coverUntil_ = v.now + pause;
  Release();
}

void AutoplayBot::Idle(const View& v) {
  if (v.now - releasedAt_ < kRepressDelay || v.now < coverUntil_) return;
  if (!v.inCover || v.reloading || !v.target || v.targetHealth <= 0) return;
  // The weapon suits the enemy the bot goes for, the nearest one, whichever the crosshair locked
  // onto: choosing by the locked target, a crosshair that locks onto a far enemy after each change
  // would keep the soldier changing weapons without a shot.
  const Vector3 soldier = v.soldier->GetPosition();
  float nearest = Vector3::Distance(v.target->GetPosition(), soldier);
  for (Transform* t : LivingAimPoints(v)) nearest = std::min(nearest, Vector3::Distance(t->GetPosition(), soldier));
  TrackSlot2Progress(v);
  if (SwitchSlotForTarget(nearest, v.equipType, v.now, slot2Failed_.Get() == v.target)) {
    coverUntil_ = v.now + kSlotSwitchWait;  // a touch held through the change would not lean out
    return;
  }
  Press(v.trackpadPoint);
  holdStart_ = v.now;
  exposureEnd_ = v.now + ExposureLimit(v.health);
  healthAtPress_ = v.health;
  target_ = v.target;
  targetHealth_ = v.targetHealth;
  lastDamageTime_ = v.now;
  phase_ = Phase::Holding;
}

void AutoplayBot::TrackSlot2Progress(const View& v) {
  if (v.equipType != slot2Type_ || v.target != slot2Target_.Get() || v.targetHealth < slot2TargetHealth_) {
    slot2Target_ = v.target;
    slot2TargetHealth_ = v.targetHealth;
    slot2HurtAt_ = v.now;
  } else if (v.now - slot2HurtAt_ > kSlot2Patience) {
    slot2Failed_ = v.target;
  }
}

void AutoplayBot::Hold(const View& v) {
  if (!v.inCover) return Release();
  if (v.reloading) {
    ++stats_.reloadReleases;
    return Release();
  }
  if (v.firesOnRelease && v.now - holdStart_ >= kReleaseFireHold) return Release();
  if (!v.target) return Release();
  if (!reckless) {
    if (v.health < healthAtPress_ && v.health < retreatBelow) return TakeCover(v, hitCoverPause);
    if (v.now >= exposureEnd_) return TakeCover(v, coverPause);
  }
  if (v.target != target_.Get() || v.targetHealth < targetHealth_) {
    target_ = v.target;
    targetHealth_ = v.targetHealth;
    lastDamageTime_ = v.now;
  }
  // The nearest enemy is the most dangerous: drag over to it when the crosshair locked onto another.
  if (Transform* nearer = v.now - lastDragTime_ > kDragPause ? NearerEnemy(v) : nullptr) {
    StartDrag(nearer, v);
    return;
  }
  if (v.now - lastDamageTime_ < stuckSeconds) return;
  if (Transform* other = OtherTarget(v)) {
    StartDrag(other, v);
  } else {
    lastDamageTime_ = v.now;  // nothing else to aim at: keep trying this one
  }
}

void AutoplayBot::StartDrag(Transform* to, const View& v) {
  switchTo_ = to;
  lastDragTime_ = v.now;
  phase_ = Phase::DragStart;
}

std::vector<Transform*> AutoplayBot::LivingAimPoints(const View& v) const {
  std::vector<Transform*> living;
  for (const Handle<Transform>& h : v.crosshair->nearByEnemies)
    if (Transform* t = h.Get(); t && t->GetGameObject()->ActiveInHierarchy() && EnemyHealthOf(t) > 0)
      living.push_back(t);
  return living;
}

bool AutoplayBot::OnScreen(Vector3 world, Vector2& screen) const {
  Camera* cam = Camera::Main(game_);
  if (!cam) return false;
  const Vector3 s = cam->WorldToScreenPoint(world);
  screen = {s.x, s.y};
  return s.z > 0;
}

Transform* AutoplayBot::NearerEnemy(const View& v) const {
  const Vector3 soldier = v.soldier->GetPosition();
  const float current = v.target ? Vector3::Distance(v.target->GetPosition(), soldier) : Mathf::Infinity;
  Transform* best = nullptr;
  float bestDistance = current - kNearerBy;
  for (Transform* t : LivingAimPoints(v))
    if (const float d = Vector3::Distance(t->GetPosition(), soldier); d < bestDistance) {
      best = t;
      bestDistance = d;
    }
  return best;
}

void AutoplayBot::DragStart(const View& v) {
  Vector2 to;
  if (!switchTo_ || !OnScreen(switchTo_->GetPosition(), to)) {
    phase_ = Phase::Holding;
    return;
  }
  Vector2 dir = to - v.crosshairScreen;
  dir = dir.Magnitude() > 1e-3f ? dir.Normalized() : Vector2(1, 0);
  // Past the drag threshold in one move, so the crosshair lets go of its target.
  Move(finger_ + dir * 90.0f);
  ++stats_.drags;
  phase_ = Phase::DragMove;
}

void AutoplayBot::DragMove(const View& v) {
  // The crosshair keeps its offset from the finger: move the finger by what is left.
  if (Vector2 to; switchTo_ && OnScreen(switchTo_->GetPosition(), to)) Move(finger_ + (to - v.crosshairScreen));
  phase_ = Phase::Released;
}

Transform* AutoplayBot::OtherTarget(const View& v) const {
  Transform* best = nullptr;
  float bestDistance = 0;
  for (Transform* t : LivingAimPoints(v)) {
    Vector2 s;
    if (t == target_.Get() || !OnScreen(t->GetPosition(), s)) continue;
    const float d = (s - v.crosshairScreen).Magnitude();
    if (!best || d < bestDistance) {
      best = t;
      bestDistance = d;
    }
  }
  return best;
}

void AutoplayBot::Press(Vector2 at) {
  finger_ = at;
  fingerDown_ = true;
  ++stats_.presses;
  Input::Of(game_).InjectTouchBegin(kFinger, at);
}

void AutoplayBot::Move(Vector2 to) {
  const Screen& screen = game_.State<Screen>();
  finger_ = {std::clamp(to.x, 1.0f, screen.width - 1.0f), std::clamp(to.y, 1.0f, screen.height - 1.0f)};
  Input::Of(game_).InjectTouchMove(kFinger, finger_);
}

void AutoplayBot::Release() {
  if (fingerDown_) Input::Of(game_).InjectTouchEnd(kFinger, finger_);
  fingerDown_ = false;
  releasedAt_ = game_.Time().time;
  phase_ = Phase::Idle;
}

}  // namespace bh
