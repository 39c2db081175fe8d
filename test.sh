#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
#   LUMEN_SANITIZE=1 ./test.sh   the same, built with AddressSanitizer and
#                                UndefinedBehaviorSanitizer (in build-sanitize)
set -euo pipefail
cd "$(dirname "$0")"
SDL_PREFIX=$(tools/setup.sh | tail -n1)
build=build
options=()
if [ "${LUMEN_SANITIZE:-0}" = 1 ]; then
  build=build-sanitize
  options+=(-DLUMEN_SANITIZE=ON)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$SDL_PREFIX" "${options[@]}" >/dev/null
cmake --build "$build"
if [ -z "${DISPLAY:-}" ]; then
  . tools/xvfb.sh
  start_xvfb
fi
ctest --test-dir "$build" --output-on-failure -j2 --timeout 600
