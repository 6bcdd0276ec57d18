#pragma once
// A component that writes every lifecycle call it gets into a shared journal, for order tests.
#include <string>
#include <vector>

#include "platform/core/Game.h"

namespace bh::test {

struct Journal {
  std::vector<std::string> lines;
  void Add(std::string s) { lines.push_back(std::move(s)); }
  void Clear() { lines.clear(); }
  int Count(const std::string& s) const {
    int n = 0;
    for (auto& l : lines) n += (l == s);
    return n;
  }
};

class Recorder : public Component {
  BH_COMPONENT(Recorder, Component)

 public:
  Journal* journal = nullptr;
  std::string label = "r";
  int updates = 0;
  int fixedUpdates = 0;
  int lateUpdates = 0;

  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void Update() override {
    ++updates;
    Log("Update");
  }
  void LateUpdate() override {
    ++lateUpdates;
    Log("LateUpdate");
  }
  void FixedUpdate() override {
    ++fixedUpdates;
    Log("FixedUpdate");
  }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }

 private:
  void Log(const char* what) {
    if (journal) journal->Add(label + "." + what);
  }
};

/// A component with no per-frame hooks.
class Quiet : public Component {
  BH_COMPONENT(Quiet, Component)
};

}  // namespace bh::test
