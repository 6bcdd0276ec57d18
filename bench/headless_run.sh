#!/bin/bash
# The whole headless game as a player's bot plays it: every mission from a fresh save (the
# tutorial, the Desert's and the Forest's levels and the menu between them), in one process pinned
# to one core. Prints the time played, the process's CPU time and how many seconds of play it
# simulates per second of it. The time played is the real time the same play lasts in the window:
# one frame per 1/60 s, slow motion included (a slowed second is a second to the player, though
# only 0.3 s of the game's scaled clock); the scaled game time is printed alongside.
# Usage: bench/headless_run.sh [CORE]   (default core 0; override the game with BRASSHOLD_GAME=path)
set -eu
core="${1:-0}"
here="$(cd "$(dirname "$0")/.." && pwd)"
game="${BRASSHOLD_GAME:-$here/build/release/brasshold_game}"
if [ ! -x "$game" ]; then
  echo "headless_run.sh: no game at $game; build it first (cmake --build build/release --target brasshold_game)" >&2
  exit 1
fi
data="$(mktemp -d)"
out="$(mktemp)"
trap 'rm -rf "$data" "$out"' EXIT
TIMEFORMAT='%R %U %S'
times="$({ time taskset -c "$core" "$game" --headless --autoplay --data-dir "$data" >"$out" 2>&1; } 2>&1)"
read -r wall user sys <<<"$times"
gameSeconds="$(sed -n 's/^ran [0-9]* frames, \([0-9.]*\) s of game time$/\1/p' "$out")"
frames="$(sed -n 's/^ran \([0-9]*\) frames, [0-9.]* s of game time$/\1/p' "$out")"
if [ -z "$gameSeconds" ] || [ -z "$frames" ]; then
  echo "headless_run.sh: the game did not finish its run" >&2
  exit 1
fi
awk -v g="$gameSeconds" -v f="$frames" -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN {
  cpu = u + s
  played = f / 60
  printf "played %.1f s (%d frames; game time %.1f s), wall %.3f s, cpu %.3f s: %.0fx real time (by cpu), %.0fx (by wall); by game time %.0fx\n", played, f, g, w, cpu, played / cpu, played / w, g / cpu
}'
