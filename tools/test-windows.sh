#!/usr/bin/env bash
# Runs the Windows build (tools/build-windows.sh) under wine, in a wine
# prefix of its own that is removed at the end:
#   1. the unit tests that need neither a window nor Linux tools;
#   2. names outside ASCII through the command line of tiltmania-tool.exe
#      (a game folder named "Spielstände");
#   3. the game started on the X display (Xvfb when none is given) on a
#      folder without game files: it must open the missing-files box titled
#      "Tiltmania".
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-windows
release=$(ls -d "$build"/Tiltmania-Lumen-*-win64 | head -n1)
work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
game_pid=""
finish() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
if [ -z "${DISPLAY:-}" ]; then
  . tools/xvfb.sh
  start_xvfb
  trap 'finish; kill "$LUMEN_XVFB_PID" 2>/dev/null || true' EXIT
fi
wineboot --init >/dev/null 2>&1

# Tests that run Linux programs (nasm, zcat, ffmpeg, netpbm, sha256sum, the
# built executables through the shell), read Debian's reference material, or
# expect a Linux path's "/" separator have no place here.
linux_only='Options.ProgramPrintsTheUsage:EngineTest.TheOffsetsToolListsWhatTheOtherTablesLack'
linux_only+=':IffAgainstReferences.*:MzImage.ReadsLoadlin:Sha256.AgreesWithSha256sumOnRandomInputs'
linux_only+=':GameFiles.MissingFilesTextNamesThePerUserFolder'
echo "== unit tests under wine"
wine "$build/tests/windows_tests.exe" --gtest_brief=1 --gtest_filter="-$linux_only"

echo "== names outside ASCII through the tool's command line"
folder="$work/Spielstände"
wine "$release/tiltmania-tool.exe" demo "$folder" >/dev/null
ls "$folder" | grep -qx 'INTRO.PRG' || { echo "the demo folder was not written under its name" >&2; exit 1; }
listing=$(wine "$release/tiltmania-tool.exe" check "$folder" | tr -d '\r')
echo "$listing" | grep -q 'Spielstände' || { echo "check does not name the folder in UTF-8: $listing" >&2; exit 1; }
echo "$listing" | grep -q 'TABLE1.PRG' || { echo "check found no files in the folder: $listing" >&2; exit 1; }

echo "== the game under wine opens the missing-files box"
# Pointed at an empty folder: with none given and no copy found it would
# first offer to download the files.
mkdir -p "$work/empty"
wine "$release/tiltmania.exe" --data "$work/empty" >"$work/game.log" 2>&1 &
game_pid=$!
box=""
for _ in $(seq 1 300); do
  box=$(xwininfo -root -tree 2>/dev/null | awk '/"Tiltmania"/ {print $1}' | head -n1 || true)
  if [ -n "$box" ]; then break; fi
  sleep 0.1
done
if [ -z "$box" ]; then
  echo "no window titled Tiltmania appeared" >&2
  cat "$work/game.log" >&2
  exit 1
fi
xdotool key --window "$box" Return || true
code=0
for _ in $(seq 1 100); do
  if ! kill -0 "$game_pid" 2>/dev/null; then wait "$game_pid" || code=$?; game_pid=""; break; fi
  sleep 0.1
done
echo "missing-files box shown (window $box); the game ended with code ${code}${game_pid:+ (still open, ended by the script)}"
echo "windows: all passed"
