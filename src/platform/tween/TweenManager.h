#pragma once
// The tween system of one game: creates value tweens and sequences, advances them once a frame
// after LateUpdate, and kills them by handle, by target or all at once. Tweens whose target is
// destroyed die with it, silently (no OnKill).
//
// Time: a tween advances with the frame's deltaTime (so a time scale of 0 freezes it) unless
// SetUpdate(true) made it follow unscaledDeltaTime. Its delay counts once, before the first loop.
// A tween created during a frame's Update is first advanced at the end of that same frame; one
// created inside a tween callback waits for the next frame.
//
// Callbacks may create, kill or complete any tween, the one calling them included: a killed
// tween's record lives on until the tween system has finished the call in progress.
//
// Writing a shortcut for some object's property (UI elements, materials, audio volume...):
//   Tween DOFillAmount(Image* image, float to, float duration) {
//     Handle<Image> h(image);
//     return Tweens(image->GetGame())
//         .To([h] { return h ? h->fillAmount : 0.0f; }, [h](float v) { if (h) h->fillAmount = v; }, to, duration)
//         .SetTarget(image);
//   }
// SetTarget(the component whose field is tweened) is what kills the tween when that component
// is destroyed; getters and setters that capture plain pointers rely on it. The same pattern
// gives Vector2 tweens of anchored positions, float tweens of a group's alpha and Color tweens
// of a graphic's colour.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/Game.h"
#include "platform/core/GameSystem.h"
#include "platform/math/Math.h"
#include "platform/tween/Tween.h"

namespace bh {

namespace tween_detail {
class Core;
class SequenceCore;
}  // namespace tween_detail

/// The value types To() can animate (Quaternion by spherical interpolation, int rounded).
template <class T>
concept Tweenable =
    std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
    std::is_same_v<T, Vector4> || std::is_same_v<T, Color> || std::is_same_v<T, Quaternion>;

class TweenManager final : public GameSystem {
 public:
  explicit TweenManager(Game& game);
  ~TweenManager() override;
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // ---- creation ----
  /// Animates a value from what 'getter' returns when the tween starts to 'endValue' over
  /// 'duration' seconds [Limits: >= 0], writing each step through 'setter'. The value type is
  /// the getter's return type (float, int, Vector2/3/4, Color, Quaternion).
  template <class Getter, class Setter, class V>
  Tween To(Getter&& getter, Setter&& setter, V endValue, float duration) {
    using T = std::decay_t<std::invoke_result_t<Getter&>>;
    static_assert(Tweenable<T>, "To() animates float, int, Vector2, Vector3, Vector4, Color or Quaternion values");
    return ToValue<T>(std::function<T()>(std::forward<Getter>(getter)),
                      std::function<void(T)>(std::forward<Setter>(setter)), static_cast<T>(endValue), duration);
  }
  /// To() with the value type spelled out.
  template <Tweenable T>
  Tween ToValue(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration);
  /// An empty sequence to fill with Append, Join, Insert...
  Sequence CreateSequence();
  /// Takes over a tween record of a kind defined elsewhere (transform shortcuts) and starts it
  /// with the default settings: default ease, one loop, scaled time.
  Tween Adopt(std::unique_ptr<tween_detail::Core> core, float duration);

  // ---- killing and queries ----
  /// Kills one tween (see TweenRef::Kill). Returns 1 when it was active, else 0.
  int Kill(const TweenRef& tween, bool complete = false);
  /// Kills every tween whose target is 'target' (a Transform stands for its GameObject), those
  /// nested in sequences included: the sequence plays on without them. Returns how many.
  int KillTarget(const Object* target, bool complete = false);
  /// Kills every tween. Returns how many were active (nested ones included).
  int KillAll(bool complete = false);
  /// Completes every tween on 'target' as Tween::Complete does; returns how many.
  int CompleteTarget(const Object* target);
  int PauseTarget(const Object* target);
  int PlayTarget(const Object* target);
  /// Whether any active tween targets 'target' (only playing ones when asked).
  bool IsTweening(const Object* target, bool onlyPlaying = false) const;
  /// Active tweens, nested ones included.
  int ActiveCount() const { return live_; }

  /// Ease of new tweens (sequences always start Linear).
  Ease defaultEase = Ease::OutQuad;

  Game& GetGame() const { return game_; }

  // ---- frame ----
  /// Advances every playing tween by its clock's frame time.
  void AfterLateUpdate() override;
  /// Kills, silently, the tweens that target the object being freed.
  void OnObjectDestroyed(Object& object) override;
  /// Before the camera rig, which must see this frame's tweened positions.
  int Order() const override { return -100; }

 private:
  friend class TweenRef;
  friend class Sequence;
  using Core = tween_detail::Core;
  using SequenceCore = tween_detail::SequenceCore;

  struct Slot {
    std::unique_ptr<Core> core;
    uint32_t generation = 1;
  };
  struct RootRef {
    uint32_t index, generation;
  };
  // Holds record freeing back while callbacks may still be running.
  class Busy {
   public:
    explicit Busy(TweenManager& m) : m_(m) { ++m_.busy_; }
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    TweenManager& m_;
  };

  Core* Lookup(uint32_t index, uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return s.generation == generation ? s.core.get() : nullptr;
  }
  Core* Lookup(const TweenRef& ref) const {
    return ref.manager_ == this ? Lookup(ref.index_, ref.generation_) : nullptr;
  }
  std::pair<uint32_t, uint32_t> Store(std::unique_ptr<Core> core);
  static uint64_t TargetKey(const Object* target);
  void SetTarget(Core& core, const Object* target);
  void Warn(const char* what) const;

  void Advance(Core& core, double dt);
  bool StartCore(Core& core);
  bool Goto(Core& core, double to, bool forward, bool quiet);
  bool ApplyProgress(Core& core, double progress, int loop, bool quiet);
  bool ApplySequence(SequenceCore& seq, double progress, int loop, bool quiet);
  bool MoveHead(SequenceCore& seq, double target, bool fire, uint32_t epoch);
  bool Fire(Core& core, const std::function<void()>& callback, uint32_t epoch);
  /// Kills a record (and a sequence's nested ones). 'silent' skips OnKill: the tween's object is
  /// going, and so may be whatever its callbacks touch.
  void KillCore(Core& core, bool complete, bool silent = false);
  void CompleteCore(Core& core);
  void RestartCore(Core& core, bool includeDelay, bool play);
  template <class Fn>
  int ForTarget(const Object* target, Fn&& fn);
  void FlushFree();
  void CompactRoots();

  // Sequence building.
  enum class InsertAt : uint8_t { Time, End, Join, Start };
  bool CanAdd(SequenceCore& seq, Core& tween);
  void InsertTween(const TweenRef& seqRef, InsertAt where, double at, const TweenRef& tweenRef);
  void InsertCallback(const TweenRef& seqRef, double at, std::function<void()> callback);
  void InsertInterval(const TweenRef& seqRef, double seconds, bool prepend);

  Game& game_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<RootRef> roots_;
  std::vector<uint32_t> pendingFree_;
  std::unordered_map<uint64_t, int> targetCounts_;  // live tweens per target key
  int live_ = 0;
  int busy_ = 0;
};

/// The tween system of 'game' (the current game by default).
TweenManager& Tweens(Game& game = Game::Current());

}  // namespace bh
