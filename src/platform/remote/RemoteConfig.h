#pragma once
// The remote configuration service: values the game reads at run time that an operator may
// change without a new build (the connection check, ad pacing). Defaults ship with the content;
// an overrides file stands in for the remote fetch and is applied once a simulated fetch delay of
// the game's unscaled clock has passed (the fixed clock headless, so runs repeat exactly).
//
// Only keys that have a default exist, and an override must have its default's kind (true/false,
// a whole number, a number, a text): a remote value can choose among the settings the game knows,
// never name a file or add a setting. A malformed overrides file is reported and the defaults stand.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/GameSystem.h"

namespace bh {

class Game;

class RemoteConfig final : public GameSystem {
 public:
  using Value = std::variant<bool, int64_t, double, std::string>;

  explicit RemoteConfig(Game& game) : game_(game) {}
  /// The game's remote configuration, added on first use (no defaults, nothing to fetch).
  static RemoteConfig& Of(Game& game);

  /// Registers defaults from a JSON object of key: value (booleans, numbers, texts); false with
  /// the reason when the text is not such an object (nothing is registered then).
  bool SetDefaults(std::string_view json, std::string* error);
  /// Starts the simulated fetch: 'overridesJson' (empty: nothing to override) is checked now and
  /// its values apply 'delaySeconds' of unscaled game time from now [Limits: >= 0]. 'source'
  /// names it in warnings. A malformed text is reported at once; the fetch still completes.
  void StartFetch(std::string_view overridesJson, std::string source, double delaySeconds);
  /// As StartFetch with the text of a file; an unreadable file is reported like a malformed one.
  void StartFetchFromFile(const std::string& path, double delaySeconds);
  /// Whether the fetch completed (successfully or not); the values read are then final.
  bool IsFetched() const { return fetched_; }

  /// The value of 'key' (fetched, else the default), or 'fallback' when the key has none or a
  /// value of another kind. A whole number reads as a float too.
  bool GetBool(std::string_view key, bool fallback) const;
  int64_t GetInt(std::string_view key, int64_t fallback) const;
  double GetFloat(std::string_view key, double fallback) const;
  std::string GetString(std::string_view key, std::string fallback) const;

  void BeginFrame() override;

 private:
  const Value* Find(std::string_view key) const;

  Game& game_;
  std::map<std::string, Value, std::less<>> defaults_;
  std::map<std::string, Value, std::less<>> pending_;
  std::map<std::string, Value, std::less<>> fetchedValues_;
  std::string source_;
  double fetchAt_ = -1.0;
  bool fetched_ = false;
};

}  // namespace bh
