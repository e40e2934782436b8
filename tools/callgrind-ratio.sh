#!/usr/bin/env bash
# Instruction counts of the game tick and of the bare world step inside it,
# with valgrind --tool=callgrind (repeatable on a noisy machine), and their
# ratio. The game: every reference drive (levels/drives), played through once
# as a player drives it (bench/profile_main.cpp, `drives`); only the ticks in
# which a level runs are collected, not the level starts nor the result
# screens between them. About a minute.
#   tools/callgrind-ratio.sh [BUILD_DIR]   (default: build)
#
#   game tick   ts::Stage::tick: the graphics' timelines, the dashboard's
#               step, the car's drive step and the level update, the world
#               step included
#   world step  b2World::Step less the game's contact callbacks inside it
#               (custom_contact_listener): Box2D's own work
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
command -v valgrind >/dev/null || "$root/tools/install-deps.sh"
[ -x "$build/bench/tightspot_profile" ] || "$root/tools/build.sh" "$build" Release
out="$(mktemp)"
trap 'rm -f "$out" "$out.txt" "$out.ticks"' EXIT
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy valgrind --tool=callgrind --collect-atstart=no \
  --callgrind-out-file="$out" "$build/bench/tightspot_profile" drives >"$out.ticks" 2>/dev/null
ticks="$(awk '/ticks collected/ {print $1}' "$out.ticks")"
callgrind_annotate --inclusive=yes --threshold=100 "$out" >"$out.txt"
# The inclusive count of the first function whose name matches.
count() { grep -m1 -E "$1" "$out.txt" | awk '{gsub(",", "", $1); print $1}'; }
tick="$(count ':ts::Stage::tick\(\)')"
step="$(count ':b2World::Step\(')"
begin="$(count ':custom_contact_listener::BeginContact\(' || true)"
end="$(count ':custom_contact_listener::EndContact\(' || true)"
if [ -z "$tick" ] || [ -z "$step" ]; then
  echo "callgrind-ratio: no count for Stage::tick or b2World::Step" >&2
  exit 1
fi
bare=$((step - ${begin:-0} - ${end:-0}))
awk -v t="$tick" -v b="$bare" -v s="$step" -v n="$ticks" 'BEGIN {
  printf "%-28s %16s %14s\n", "", "instructions", "per tick"
  printf "%-28s %16d %14.0f\n", "game tick (Stage::tick)", t, t / n
  printf "%-28s %16d %14.0f\n", "world step (b2World::Step)", s, s / n
  printf "%-28s %16d %14.0f\n", "  less contact callbacks", b, b / n
  printf "%-28s %16.3f\n", "ratio tick / bare step", t / b
}'
