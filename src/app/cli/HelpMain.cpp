// The game's --help and --version, answered without the game: the brasshold script runs this
// when asked for either, so a first `./brasshold play --help` need not build everything.
#include "app/cli/CommandLine.h"

int main(int argc, char** argv) {
  bh::CommandLine cl;
  int status = 0;
  if (!bh::ParseCommandLine(cl, argc, argv, status)) return status;
  // Anything else is the game's to run.
  return 2;
}
