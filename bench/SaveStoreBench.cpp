// Cost of the saved game's hot operations: a durable write, a queued write (a counter during a
// fight), a victory's payout in one commit, and a read.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/save/SaveTransaction.h"
#include "platform/save/SqlitePreferenceStore.h"

namespace {

namespace fs = std::filesystem;

// A save in a scratch directory that is removed afterwards.
class ScratchSave {
 public:
  ScratchSave() {
    std::string pattern = (fs::temp_directory_path() / "brasshold-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) directory_ = pattern;
  }
  ~ScratchSave() {
    store_.reset();
    std::error_code ec;
    if (!directory_.empty()) fs::remove_all(directory_, ec);
  }
  bh::SqlitePreferenceStore* Open(benchmark::State& state) {
    auto opened = bh::SqlitePreferenceStore::Open((directory_ / "save.db").string());
    if (!opened.store) state.SkipWithError(opened.error.c_str());
    store_ = std::move(opened.store);
    return store_.get();
  }

 private:
  fs::path directory_;
  std::unique_ptr<bh::SqlitePreferenceStore> store_;
};

// One committed, synced write: what every coin earned or setting changed costs the frame it happens in.
void BM_SqliteSetIntDurable(benchmark::State& state) {
  ScratchSave save;
  bh::SqlitePreferenceStore* store = save.Open(state);
  if (!store) return;
  int32_t value = 0;
  for (auto _ : state) store->SetInt("Cash", ++value);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteSetIntDurable)->UseRealTime();

// A kill counted during a fight: what the frame pays; the commit happens on the writer's thread.
void BM_SqliteQueueInt(benchmark::State& state) {
  ScratchSave save;
  bh::SqlitePreferenceStore* store = save.Open(state);
  if (!store) return;
  int32_t kills = 0;
  for (auto _ : state) store->QueueInt("STAT_KILLS", ++kills);
  store->Save();  // outside the timed loop
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteQueueInt);

// A victory's saved values (cash, gold, progress, counters, flags) as one durable commit.
void BM_SqlitePayoutTransaction(benchmark::State& state) {
  ScratchSave save;
  bh::SqlitePreferenceStore* store = save.Open(state);
  if (!store) return;
  int32_t value = 0;
  for (auto _ : state) {
    bh::SaveTransaction payout(*store);
    ++value;
    for (const char* key : {"Cash", "Gold", "Desert Mission 1_Desert_Progress", "LevelComplete", "WeaponPlayedLevels"})
      store->SetInt(key, value);
    store->SetString("Tutorial", "false");
    store->SetString("TutorialMission", "false");
    payout.Commit();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqlitePayoutTransaction)->UseRealTime();

// One read of a key among a save's worth of others.
void BM_SqliteGetInt(benchmark::State& state) {
  ScratchSave save;
  bh::SqlitePreferenceStore* store = save.Open(state);
  if (!store) return;
  for (int i = 0; i < 200; ++i) store->SetInt("WeaponUnlocked_" + std::to_string(i), i & 1);
  store->SetInt("Cash", 1234);
  for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("Cash"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteGetInt);

}  // namespace
