#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitized tree (clang, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for LUMEN_FUZZ_SECONDS (default 20),
# or for LUMEN_FUZZ_SECONDS_NAME seconds where that is set (for example
# LUMEN_FUZZ_SECONDS_intro=60 to fuzz the menu longer than the rest); every
# target runs. Each run's count of inputs is printed after it.
# Seeds: tests/fuzz/corpus/NAME/, plus the files matched by each line of
# tests/fuzz/NAME.seeds (globs below the reference material folder).
set -euo pipefail
cd "$(dirname "$0")/.."
SDL_PREFIX=$(tools/setup.sh | tail -n1)
. tools/ccache.sh
TESTDATA="${XDG_CACHE_HOME:-$HOME/.cache}/tiltmania-lumen/testdata"
seconds=${LUMEN_FUZZ_SECONDS:-20}
tools/configure-sanitized.sh "$SDL_PREFIX"
cmake --build build-sanitize --target fuzzers
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for fuzzer in build-sanitize/tests/fuzz/fuzz_*; do
  name=$(basename "$fuzzer"); name=${name#fuzz_}
  corpus=$(mktemp -d)
  if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$corpus/"; fi
  if [ -f "tests/fuzz/$name.seeds" ]; then
    while IFS= read -r pattern; do
      [ -z "$pattern" ] && continue
      for f in $TESTDATA/$pattern; do [ -f "$f" ] && cp "$f" "$corpus/" || true; done
    done < "tests/fuzz/$name.seeds"
  fi
  own="LUMEN_FUZZ_SECONDS_$name"
  limit=${!own:-$seconds}
  echo "fuzzing $name for $limit s"
  if ! "$fuzzer" -max_total_time="$limit" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 "$corpus" \
       > "build-sanitize/$name.log" 2>&1; then
    echo "fuzz target $name failed:"; tail -n 60 "build-sanitize/$name.log"; status=1
  else
    grep '^Done ' "build-sanitize/$name.log" || true
  fi
  rm -rf "$corpus"
done
exit $status
