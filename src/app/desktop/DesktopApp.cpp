#include <epoxy/gl.h>

#include "app/desktop/DesktopApp.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>

#include "app/desktop/AudioOutput.h"
#include "app/desktop/DebugOverlay.h"
#include "app/desktop/DesktopInput.h"
#include "app/desktop/ErrorScreen.h"
#include "app/desktop/QuietStderr.h"
#include "app/desktop/SceneRenderer.h"
#include "app/desktop/Screenshot.h"
#include "app/desktop/UiRenderer.h"
#include "game/GameSession.h"
#include "game/core/GameManager.h"
#include "game/core/GameplayEvents.h"
#include "platform/core/Singleton.h"
#include "platform/display/Application.h"
#include "platform/display/Screen.h"
#include "platform/log/Log.h"
#include "platform/network/Reachability.h"

namespace bh {

namespace {

// Escape pauses a level in play and resumes a paused one, as the HUD's pause button and the pause
// panel's resume button do; it does nothing over the victory or defeat panels.
void TogglePause(Game& game) {
  GameManager* manager = Singleton::FirstRegistered<GameManager>(game);
  if (!manager) return;
  GameObject* panel = manager->pausePanel.Get();
  if (panel && panel->ActiveSelf())
    manager->Resume();
  else if (!manager->isGamePause && game.Time().timeScale > 0)
    manager->pause();
}

// F9 plays as if the machine lost (or got back) its connection, to try the no-internet panel;
// the connection check sees it at its next test.
void ToggleOffline(Game& game) {
  Reachability& reachability = Reachability::Of(game);
  reachability.SetForcedOffline(!reachability.ForcedOffline());
  LogWarning(reachability.ForcedOffline() ? "offline (F9): the game plays as if there were no internet connection"
                                          : "back online (F9)");
}

using SteadyClock = std::chrono::steady_clock;

bool StartVideo(std::string* whyNot) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (whyNot) *whyNot = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return false;
  }
  // Without a display SDL falls back to drivers nobody can see; those count only when asked for
  // by name (SDL_VIDEODRIVER), e.g. to take screenshots on a server.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const bool invisible = driver == "offscreen" || driver == "dummy" || driver == "evdev";
  if (invisible && !std::getenv("SDL_VIDEODRIVER")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (whyNot) *whyNot = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  return true;
}

void PrintFrameStats(std::vector<double> frameMs) {
  if (frameMs.empty()) {
    std::printf("frame time: no frames\n");
    return;
  }
  const double mean = std::accumulate(frameMs.begin(), frameMs.end(), 0.0) / static_cast<double>(frameMs.size());
  const size_t p95Index = std::min(frameMs.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(frameMs.size())));
  std::nth_element(frameMs.begin(), frameMs.begin() + static_cast<std::ptrdiff_t>(p95Index), frameMs.end());
  std::printf("frame time: mean %.2f ms, p95 %.2f ms over %zu frames\n", mean, frameMs[p95Index], frameMs.size());
  std::fflush(stdout);
}

}  // namespace

// The window, its GL context and the renderers, released in the right order whichever way the run ends.
struct DesktopWindow::Parts {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool videoStarted = false;
  SceneRenderer renderer;
  UiRenderer ui;
  ~Parts() {
    ui.Shutdown();
    renderer.Shutdown();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
};

DesktopWindow::DesktopWindow(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
DesktopWindow::~DesktopWindow() = default;

std::unique_ptr<DesktopWindow> OpenDesktop(const DesktopOptions& options, std::string* whyNot) {
  auto fail = [whyNot](std::string reason) {
    if (whyNot) *whyNot = std::move(reason);
    return nullptr;
  };
  const QuietStderr quiet(options.verbose);
  if (!StartVideo(whyNot)) return nullptr;
  auto w = std::make_unique<DesktopWindow::Parts>();
  w->videoStarted = true;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window = SDL_CreateWindow("Brasshold", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(options.width, 1),
                               std::max(options.height, 1), flags);
  if (!w->window) return fail(std::string("cannot open a window (") + SDL_GetError() + ")");
  w->context = SDL_GL_CreateContext(w->window);
  if (!w->context) return fail(std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")");
  SDL_GL_MakeCurrent(w->window, w->context);
  if (SDL_GL_SetSwapInterval(1) != 0) LogInfo("window: no vsync here; frames run as fast as they draw");
  if (!w->renderer.Init()) return fail("the 3D renderer's shaders do not build on this GL");
  if (!w->ui.Init(w->window, w->context)) return fail("the UI renderer does not start on this GL");
  return std::make_unique<DesktopWindow>(std::move(w));
}

void RunDesktop(DesktopWindow& window, GameSession& session, const DesktopOptions& options,
                std::string* screenshotError) {
  DesktopWindow::Parts& w = window.Get();
  SceneRenderer& renderer = w.renderer;
  UiRenderer& ui = w.ui;
  Game& game = session.GetGame();
  AudioOutput audio;
  bool sound = false;
  {
    const QuietStderr quiet(options.verbose);
    sound = audio.Open(game);
  }
  if (!sound) LogWarning("window: no audio device; the game plays silent");
  DebugOverlay overlay;
  DesktopInput input;
  input.onPause = [&game] { TogglePause(game); };
  input.onToggleOffline = [&game] { ToggleOffline(game); };

  if (options.startScene == 2)
    session.StartFromSave();
  else
    session.LoadScene(options.startScene);

  const Uint32 windowId = SDL_GetWindowID(w.window);
  ScriptedClicks clicks(game, options.clicks);
  std::vector<double> frameMs;
  const SteadyClock::time_point start = SteadyClock::now();
  SteadyClock::time_point last = start;
  // The game's own clock (a stalled frame counts at most the game's longest step), which scripted
  // clicks, the screenshot and the quit time follow, so a busy machine delays them instead of
  // skipping past them.
  double clockSeconds = 0.0;
  float lastFrameMs = 0.0f;
  bool running = true;
  bool backgrounded = false;
  // Real seconds at which a scene failed to load; from then on the window shows the error.
  double failedAt = -1.0;
  int errorFrames = 0;
  if (screenshotError) screenshotError->clear();
  // Set by the game's events while a frame runs: whether this frame logged the screenshot's event.
  auto screenshotEventThisFrame = std::make_shared<bool>(false);
  if (!options.screenshotOnEvent.empty())
    Events(game).Subscribe([seen = screenshotEventThisFrame, name = options.screenshotOnEvent](const GameplayEvent& e) {
      if (e.name == name) *seen = true;
    });
  while (running) {
    if (failedAt < 0) clicks.Update(clockSeconds, windowId);

    int drawableW = 0, drawableH = 0, windowW = 0, windowH = 0;
    SDL_GL_GetDrawableSize(w.window, &drawableW, &drawableH);
    SDL_GetWindowSize(w.window, &windowW, &windowH);
    const float pixelRatio = windowW > 0 ? static_cast<float>(drawableW) / static_cast<float>(windowW) : 1.0f;

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT ||
          (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == windowId)) {
        running = false;
        continue;
      }
      if (failedAt >= 0) {
        // Any key or click closes the error screen.
        if (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN) running = false;
        continue;
      }
      // A minimised window is the desktop's "app in the background", as when a phone user leaves it.
      if (e.type == SDL_WINDOWEVENT && e.window.windowID == windowId) {
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !backgrounded) {
          backgrounded = true;
          game.SetApplicationPaused(true);
        } else if (e.window.event == SDL_WINDOWEVENT_RESTORED && backgrounded) {
          backgrounded = false;
          game.SetApplicationPaused(false);
        }
      }
      if (overlay.HandleEvent(e)) continue;
      if (ui.ProcessEvent(e)) continue;
      input.HandleEvent(e, game, drawableH, pixelRatio);
    }
    if (!running) break;

    SDL_GL_GetDrawableSize(w.window, &drawableW, &drawableH);
    Screen& screen = game.State<Screen>();
    screen.width = std::max(drawableW, 1);
    screen.height = std::max(drawableH, 1);

    bool takeScreenshot = false;
    if (failedAt < 0) {
      *screenshotEventThisFrame = false;
      game.Frame();
      clockSeconds += std::min(game.Time().unscaledDeltaTime, game.Time().maximumDeltaTime);
      renderer.Render(game, drawableW, drawableH);
      ui.BeginFrame();
      ui.Draw(game);
      overlay.Draw(game, lastFrameMs);
      ui.EndFrame();
      if (session.LoadFailure()) {
        failedAt = std::chrono::duration<double>(SteadyClock::now() - start).count();
        audio.Close();
      }
      takeScreenshot = failedAt < 0 && clockSeconds >= options.screenshotAfter &&
                       (options.screenshotOnEvent.empty() || *screenshotEventThisFrame);
    } else {
      const double shown = std::chrono::duration<double>(SteadyClock::now() - start).count() - failedAt;
      DrawErrorScreen(ui, session.LoadFailure()->ToString(), kErrorScreenSeconds - shown, drawableW, drawableH);
      // Unattended runs keep the message: the screenshot is of the error screen, once its
      // window has sized itself (ImGui lays a new window out over its first frames).
      takeScreenshot = ++errorFrames >= 3;
      if (shown >= kErrorScreenSeconds) running = false;
    }

    if (!options.screenshotFile.empty() && takeScreenshot) {
      std::string error;
      if (SaveScreenshot(options.screenshotFile, drawableW, drawableH, &error)) {
        std::printf("screenshot saved to %s (%dx%d)\n", options.screenshotFile.c_str(), drawableW, drawableH);
      } else if (screenshotError) {
        *screenshotError = "screenshot failed: " + error;
      }
      running = false;
    }
    SDL_GL_SwapWindow(w.window);

    const SteadyClock::time_point frameEnd = SteadyClock::now();
    lastFrameMs = static_cast<float>(std::chrono::duration<double, std::milli>(frameEnd - last).count());
    last = frameEnd;
    frameMs.push_back(lastFrameMs);
    if (options.quitAfter > 0 && clockSeconds >= options.quitAfter) running = false;
    // The game's own requests: a store page to open in the browser, or to quit.
    Application& app = game.State<Application>();
    for (const std::string& url : app.urlsToOpen)
      if (SDL_OpenURL(url.c_str()) != 0) std::printf("brasshold: could not open %s: %s\n", url.c_str(), SDL_GetError());
    app.urlsToOpen.clear();
    if (app.quitRequested) running = false;
  }

  if (options.frameStats) PrintFrameStats(frameMs);
  audio.Close();
}

}  // namespace bh
