#!/usr/bin/env bash
# Builds the Windows x64 release on Debian with mingw-w64: SDL3 cross-built
# once into a cached prefix (tools/setup.sh --windows), then the game,
# tiltmania-tool and the Windows test program in build-windows, and the
# release folder and zip
#   build-windows/Tiltmania-Lumen-VERSION-win64.zip
# with tiltmania.exe, tiltmania-tool.exe, SDL3.dll, shaders/, font.png and
# README.txt for players.
set -euo pipefail
cd "$(dirname "$0")/.."
SDL_WINDOWS_PREFIX=$(tools/setup.sh --windows | tail -n1)
. tools/ccache.sh
# This machine's own tool draws the prompt letters (font.png).
SDL_PREFIX=$(tools/setup.sh | tail -n1)
cmake -S . -B build -G Ninja -DCMAKE_PREFIX_PATH="$SDL_PREFIX" >/dev/null
cmake --build build --target tiltmania-tool
build=build-windows
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DSDL3_DIR="$SDL_WINDOWS_PREFIX/lib/cmake/SDL3" -DLUMEN_NATIVE_TOOL="$PWD/build/tiltmania-tool" >/dev/null
cmake --build "$build" --parallel 2 --target tiltmania tiltmania-tool windows_tests
# The programs find SDL3.dll beside them, in the build folder as in the release.
cp "$SDL_WINDOWS_PREFIX/bin/SDL3.dll" "$build/"
cp "$SDL_WINDOWS_PREFIX/bin/SDL3.dll" "$build/tests/"

version=$(tools/version.sh)
name="Tiltmania-Lumen-$version-win64"
release="$build/$name"
rm -rf "$release" "$build/$name.zip"
mkdir -p "$release"
cp "$build/tiltmania.exe" "$build/tiltmania-tool.exe" "$build/SDL3.dll" "$release/"
x86_64-w64-mingw32-strip "$release/tiltmania.exe" "$release/tiltmania-tool.exe"
cp -r "$build/shaders" "$release/"
cp "$build/font.png" "$release/"
# Windows line ends, so that Notepad shows the lines.
sed 's/$/\r/' tools/windows-readme.txt > "$release/README.txt"
(cd "$build" && zip -q -r -X "$name.zip" "$name")
echo "$build/$name.zip"
