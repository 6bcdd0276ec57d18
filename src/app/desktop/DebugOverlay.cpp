/*
 * Draws a small ImGui window of live figures about the running game and toggles it with F3. The
 * event handler and the window's own close button change the same visibility flag, which the draw
 * call reads each frame. Drawing only reads from the game and keeps nothing but the smoothed frame
 * time.
 */
#include "app/desktop/DebugOverlay.h"

#include <imgui.h>

#include <string>

#include "platform/camera/CameraBrain.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Game.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/navigation/NavMeshSystem.h"
#include "platform/physics/PhysicsWorld.h"

namespace bh {

bool DebugOverlay::HandleEvent(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN || e.key.keysym.sym != SDLK_F3) return false;
  // Holding the key sends repeats, which are consumed without toggling, so the window does not
  // flicker.
  if (e.key.repeat == 0) visible_ = !visible_;
  return true;
}

void DebugOverlay::Draw(Game& game, float frameMilliseconds) {
  // Smoothed over roughly the last 20 frames, so the figure can be read while it changes.
  if (frameMilliseconds > 0.0f)
    smoothedMs_ = smoothedMs_ <= 0.0f ? frameMilliseconds : smoothedMs_ + (frameMilliseconds - smoothedMs_) * 0.05f;
  // The smoothing above runs even while hidden, so the figure has settled by the time the window
  // opens. A 36 ms frame after a steady 16 moves it only to 17.
  if (!visible_ || !ImGui::GetCurrentContext()) return;

  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.75f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoCollapse;
  if (ImGui::Begin("Debug (F3)", &visible_, flags)) {
    ImGui::Text("frame     %6.2f ms  (%.0f fps)", smoothedMs_, smoothedMs_ > 0.0f ? 1000.0f / smoothedMs_ : 0.0f);
    const GameTime& time = game.Time();
    ImGui::Text("time      %.1f s, scale %.2f%s", time.time, time.timeScale, time.timeScale == 0.0f ? " (paused)" : "");

    // Looked up, not created: the overlay must not add services the game does not use.
    if (const PhysicsWorld* physics = game.FindSystem<PhysicsWorld>())
      ImGui::Text("physics   %d bodies, %d colliders, %d touching", physics->BodyCount(), physics->ColliderCount(),
                  physics->TouchingPairCount());
    else
      ImGui::TextUnformatted("physics   none");
    if (const NavMeshSystem* nav = game.FindSystem<NavMeshSystem>())
      ImGui::Text("agents    %d", nav->AgentCount());
    else
      ImGui::TextUnformatted("agents    none");

    std::string cameraName = "none";
    if (const CameraBrain* brain = CameraBrain::Active(game)) {
      if (const VirtualCamera* live = brain->ActiveVirtualCamera()) {
        // A camera without a game object still gets a label, so "none" means that no camera is
        // live.
        cameraName = live->GetGameObject() ? live->GetGameObject()->GetName() : "(unnamed)";
        if (brain->IsBlending())
          cameraName += " (blending " + std::to_string(static_cast<int>(brain->BlendProgress() * 100)) + "%)";
      }
    }
    ImGui::Text("camera    %s", cameraName.c_str());

    std::string scenes;
    for (const Scene* s : game.LoadedScenes()) scenes += (scenes.empty() ? "" : ", ") + s->GetName();
    ImGui::Text("scenes    %s", scenes.empty() ? "none" : scenes.c_str());
  }
  // ImGui needs End after every Begin, even when Begin returns false for a window with nothing to
  // show, so this stays outside the if.
  ImGui::End();
}

}  // namespace bh
