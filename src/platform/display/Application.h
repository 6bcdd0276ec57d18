#pragma once
// What the game asks of the application around it: to quit, or to open an outside address (a
// store page). Kept in the game's state: Game::State<Application>(); the front end carries the
// requests out (the window closes, the address goes to the system's browser).
#include <string>
#include <vector>

namespace bh {

struct Application {
  bool quitRequested = false;
  /// Addresses asked to be opened, oldest first; the front end takes them.
  std::vector<std::string> urlsToOpen;

  void Quit() { quitRequested = true; }
  void OpenURL(std::string address) { urlsToOpen.push_back(std::move(address)); }
};

}  // namespace bh
