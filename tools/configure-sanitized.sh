#!/usr/bin/env bash
# Configures build-sanitize: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, the tests and the libFuzzer targets in one tree,
# so that the sanitized tests and the fuzz targets share their objects.
#   tools/configure-sanitized.sh SDL_PREFIX
set -euo pipefail
cd "$(dirname "$0")/.."
cache=build-sanitize/CMakeCache.txt
# A tree configured with another compiler is configured anew.
if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$cache"; then
  rm -rf "$cache" build-sanitize/CMakeFiles
fi
# Line tables are all a sanitizer's report needs, and cost less to build
# than full debugging information.
CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_PREFIX_PATH="$1" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" -DLUMEN_SANITIZE=ON -DLUMEN_FUZZ=ON >/dev/null
