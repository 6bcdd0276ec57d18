#pragma once
// A small line on the HUD that tells the player while their progress is not reaching the disk
// (a full disk, a save folder made read-only, the file taken away). The store keeps the writes
// and retries them; the line goes away once they are saved.
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace bh {

class SaveProblemNotice : public Component {
  BH_COMPONENT(SaveProblemNotice, Component)

 public:
  /// The line; its object is shown only while writes are failing.
  Handle<Text> message;

  void Start() override;
  void Update() override;

  static void DescribeFields(FieldBuilder<SaveProblemNotice>& f);

 private:
  void Show(const std::string& problem);

  std::string shown_;
};

}  // namespace bh
