#!/bin/sh
# Mean frame time of the window with 30 soldiers' character models on screen (every look, in five
# ranks of six) on sand under the sun, on a virtual X display with software GL: what the models
# cost to draw, shadows included, on a player's machine without a GPU.
# Usage: bench/soldiers_frame.sh [SECONDS] [WIDTHxHEIGHT]   (defaults: 10 s at 1280x720)
# The game is looked for in build/release (override with BRASSHOLD_GAME=path).
set -eu
seconds="${1:-10}"
size="${2:-1280x720}"
here="$(cd "$(dirname "$0")/.." && pwd)"
game="${BRASSHOLD_GAME:-$here/build/release/brasshold_game}"
if [ ! -x "$game" ]; then
  echo "soldiers_frame.sh: no game at $game; build it first (cmake --build build/release --target brasshold_game)" >&2
  exit 1
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "soldiers_frame.sh: xvfb-run is not installed" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/content/scenes" "$work/content/prefabs" "$work/content/settings" "$work/data"
cp "$here"/content/prefabs/Character*.json "$work/content/prefabs/"
cp "$here/content/settings/layers.json" "$work/content/settings/"
echo '{ "scenes": ["Soldiers"] }' >"$work/content/settings/build.json"
{
  echo '{ "name": "Soldiers", "objects": ['
  echo '  { "name": "Main Camera", "tag": "MainCamera", "position": [0, 3.2, 9], "rotation": [14, 180, 0],'
  echo '    "components": [ { "component": "Camera", "fieldOfView": 50, "backgroundColor": "#a9c7e0" } ] },'
  echo '  { "name": "Sun", "rotation": [45, 150, 0],'
  echo '    "components": [ { "component": "Light", "type": "Directional", "color": "#fff4e0", "intensity": 1.0 } ] },'
  echo '  { "name": "Ground", "position": [0, -0.5, 0], "scale": [60, 1, 60],'
  echo '    "components": [ { "component": "MeshRenderer", "shape": "Cube", "texture": "Sand", "color": "#c8b48c" } ] }'
  i=0
  for rank in 0 1 2 3 4; do
    for file in 0 1 2 3 4 5; do
      case $((i % 7)) in
        0) look="Player" ;; 1) look="Enemy Rifleman" ;; 2) look="Enemy Shotgunner" ;; 3) look="Enemy Patrol" ;;
        4) look="Enemy Commander" ;; 5) look="Enemy Gunner" ;; *) look="Target Dummy" ;;
      esac
      x=$(( file * 12 - 30 )); z=$(( -rank * 20 ))
      echo "  ,{ \"name\": \"Soldier $i\", \"prefab\": \"Character $look\", \"position\": [$x.0e-1, 0, $z.0e-1] }"
      i=$((i + 1))
    done
  done
  echo '] }'
} >"$work/content/scenes/Soldiers.json"
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$game" --data-dir "$work/data" --content "$work/content" --window "$size" --scene 0 --quit-after "$seconds" \
  --frame-stats 2>/dev/null | grep "^frame time:"
