#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
#   LUMEN_SANITIZE=1 ./test.sh   the same, built by clang with AddressSanitizer
#                                and UndefinedBehaviorSanitizer (in
#                                build-sanitize, with the fuzz targets)
set -euo pipefail
cd "$(dirname "$0")"
SDL_PREFIX=$(tools/setup.sh | tail -n1)
. tools/ccache.sh
build=build
if [ "${LUMEN_SANITIZE:-0}" = 1 ]; then
  build=build-sanitize
  tools/configure-sanitized.sh "$SDL_PREFIX"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$SDL_PREFIX" >/dev/null
fi
cmake --build "$build"
if [ -z "${DISPLAY:-}" ]; then
  . tools/xvfb.sh
  start_xvfb
fi
ctest --test-dir "$build" --output-on-failure -j2 --timeout 600
