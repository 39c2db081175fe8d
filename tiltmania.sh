#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it; options are passed on
# (./tiltmania.sh --help lists them).
#   ./tiltmania.sh --demo [options]   starts the game on a demo game folder of
#                                     the project's own (no 1994 files needed)
set -euo pipefail
cd "$(dirname "$0")"
SDL_PREFIX=$(tools/setup.sh | tail -n1)
cmake -S . -B build -G Ninja -DCMAKE_PREFIX_PATH="$SDL_PREFIX" >/dev/null
cmake --build build >&2
exec build/tiltmania "$@"
