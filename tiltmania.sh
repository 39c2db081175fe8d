#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it; options are passed on
# (./tiltmania.sh --help lists them).
#   ./tiltmania.sh --demo [options]   starts the game on a demo game folder of
#                                     the project's own (no 1994 files needed)
set -euo pipefail
cd "$(dirname "$0")"
demo=0
options=()
for argument in "$@"; do
  if [ "$argument" = --demo ]; then demo=1; else options+=("$argument"); fi
done
SDL_PREFIX=$(tools/setup.sh | tail -n1)
cmake -S . -B build -G Ninja -DCMAKE_PREFIX_PATH="$SDL_PREFIX" >/dev/null
cmake --build build >&2
if [ "$demo" = 1 ]; then
  # Written anew each time (it takes a moment), so it is always this build's.
  folder="${XDG_CACHE_HOME:-$HOME/.cache}/tiltmania-lumen/demo"
  build/tiltmania-tool demo "$folder"
  options=(--data "$folder" "${options[@]}")
fi
exec build/tiltmania "${options[@]}"
