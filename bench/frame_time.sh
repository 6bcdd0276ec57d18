#!/bin/sh
# Mean frame time of the windowed game on the Desert level, on a virtual X display with software
# GL: the whole frame (game logic, 3D scene, UI, swap) as a player's machine without a GPU sees it.
# Usage: bench/frame_time.sh [SECONDS] [WIDTHxHEIGHT]   (defaults: 10 s at 1280x720)
# The game is looked for in build/release (override with BRASSHOLD_GAME=path).
set -eu
seconds="${1:-10}"
size="${2:-1280x720}"
here="$(cd "$(dirname "$0")/.." && pwd)"
game="${BRASSHOLD_GAME:-$here/build/release/brasshold_game}"
if [ ! -x "$game" ]; then
  echo "frame_time.sh: no game at $game; build it first (cmake --build build/release --target brasshold_game)" >&2
  exit 1
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "frame_time.sh: xvfb-run is not installed" >&2
  exit 1
fi
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
# A fresh save starts on the Desert level (its first mission).
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$game" --data-dir "$data" --window "$size" --scene 2 --quit-after "$seconds" --frame-stats 2>/dev/null |
  grep "^frame time:"
