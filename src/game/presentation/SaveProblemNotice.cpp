/*
 * Polls the preference store's write problem each frame and mirrors it in a text line, touching
 * the text and its object only when the problem string changes.
 */
#include "game/presentation/SaveProblemNotice.h"

#include "platform/core/Game.h"
#include "platform/core/GameObject.h"
#include "platform/save/PreferenceStore.h"

namespace bh {

void SaveProblemNotice::DescribeFields(FieldBuilder<SaveProblemNotice>& f) {
  f("message", &SaveProblemNotice::message);
}

// Show runs here without comparing first: shown_ starts empty, so with no problem Update would see
// no change and a line authored as visible would stay up.
void SaveProblemNotice::Start() { Show(GetGame().Prefs().WriteProblem()); }

void SaveProblemNotice::Update() {
  std::string problem = GetGame().Prefs().WriteProblem();
  if (problem != shown_) Show(problem);
}

void SaveProblemNotice::Show(const std::string& problem) {
  shown_ = problem;
  Text* line = message.Get();
  if (!line) return;
  if (!problem.empty()) line->text = "PROGRESS NOT SAVED: " + problem + ". Retrying...";
  line->GetGameObject()->SetActive(!problem.empty());
}

}  // namespace bh
