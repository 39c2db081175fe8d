#!/usr/bin/env bash
# Installs everything the build, the tests and the test references need on a
# Debian 12 machine, and builds SDL3 from the next Debian release's source
# package into a cached prefix. Safe to run again: with everything in place it
# takes seconds. Prints the SDL3 prefix on its last line.
#   tools/setup.sh --windows   also cross-builds SDL3 for Windows x64 with
#                              mingw-w64 into a prefix of its own, and prints
#                              that prefix on the last line instead
set -euo pipefail

SDL_VERSION=3.2.10
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/tiltmania-lumen"
SDL_PREFIX="$CACHE/sdl3-$SDL_VERSION"
SDL_WINDOWS_PREFIX="$CACHE/sdl3-$SDL_VERSION-win64"
SDL_SOURCE="$CACHE/sdl3-source"
TESTDATA="$CACHE/testdata"

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # build
  build-essential cmake ninja-build pkgconf git xz-utils ccache
  libgtest-dev libgmock-dev libbenchmark-dev libcurl4-openssl-dev
  clang libclang-rt-14-dev llvm
  # SDL3's build: video, OpenGL and sound back ends loaded at run time
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev
  libxss-dev libxkbcommon-dev libasound2-dev libpulse-dev libgl-dev libegl-dev
  libwayland-dev wayland-protocols libdecor-0-dev libpipewire-0.3-dev
  # display and tools for the tests
  xvfb x11-utils xdotool libgl1-mesa-dri openbox wmctrl
  # independent references the tests compare with
  nasm bcc bin86 elks-libc strace zlib1g-dev libpng-dev libxmp-dev netpbm ffmpeg openmpt123 xmp zip unzip gzip python3
  # the online service, its stores, and what its tests start on loopback
  libmicrohttpd-dev libsqlite3-dev libpq-dev postgresql chromium
  # the Windows x64 release: the cross compilers, and wine to run its tests
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64
  # the Linux release: its package, its checks and the fresh root it is tried in
  dpkg-dev desktop-file-utils appstream lintian mmdebstrap
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >&2
fi

# Debian's archive address, read from this machine's own apt configuration.
. "$(dirname "$0")/debian-archive.sh"

# A private apt world, so the machine's own sources stay as they are.
private_apt() {
  local world="$1"; shift
  apt-get -o Dir::Etc::sourcelist="$world/sources.list" -o Dir::Etc::sourceparts=/dev/null \
    -o Dir::State::Lists="$world/lists" -o Dir::Cache="$world/cache" "$@"
}

# SDL3's source archive, fetched once into the cache for both builds.
sdl_tarball() {
  local tarball
  tarball=$(ls "$SDL_SOURCE"/libsdl3_${SDL_VERSION}*.orig.tar.* 2>/dev/null | head -n1 || true)
  if [ -z "$tarball" ]; then
    local uri work
    uri=$(archive_uri)
    if [ -z "$uri" ]; then echo "setup: no Debian archive address in the apt configuration" >&2; exit 1; fi
    work=$(mktemp -d)
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$SDL_SOURCE"
    echo "deb-src $uri trixie main" > "$work/apt/sources.list"
    private_apt "$work/apt" update -qq >&2
    (cd "$SDL_SOURCE" && private_apt "$work/apt" source --download-only libsdl3 >&2)
    rm -rf "$work"
    tarball=$(ls "$SDL_SOURCE"/libsdl3_${SDL_VERSION}*.orig.tar.* | head -n1)
  fi
  echo "$tarball"
}

# build_sdl PREFIX CMAKE-OPTIONS...: unpacks the source and installs a build into PREFIX.
build_sdl() {
  local prefix="$1"; shift
  local tarball work src
  tarball=$(sdl_tarball)
  work=$(mktemp -d)
  tar -xf "$tarball" -C "$work"
  src=$(find "$work" -maxdepth 1 -type d -name "SDL3-${SDL_VERSION}*" | head -n1)
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_STATIC=OFF -DSDL_SHARED=ON \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >&2
  cmake --build "$work/build" --parallel 2 >&2
  rm -rf "$prefix"
  cmake --install "$work/build" >&2
  rm -rf "$work"
  touch "$prefix/.complete"
}

if [ ! -f "$SDL_PREFIX/.complete" ]; then
  build_sdl "$SDL_PREFIX" \
    -DSDL_X11=ON -DSDL_WAYLAND=ON -DSDL_OPENGL=ON -DSDL_ALSA=ON -DSDL_PULSEAUDIO=ON -DSDL_PIPEWIRE=ON
fi

# For Windows only what the game uses: video with OpenGL, audio, events,
# gamepads and the message box (the other subsystems and renderers are left
# out, which also makes the build quicker).
if [ "${1:-}" = --windows ] && [ ! -f "$SDL_WINDOWS_PREFIX/.complete" ]; then
  build_sdl "$SDL_WINDOWS_PREFIX" -DCMAKE_TOOLCHAIN_FILE="$(cd "$(dirname "$0")" && pwd)/mingw-w64.cmake" \
    -DSDL_GPU=OFF -DSDL_RENDER=OFF -DSDL_CAMERA=OFF -DSDL_HAPTIC=OFF \
    -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_DIALOG=OFF -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF \
    -DSDL_DIRECTX=OFF -DSDL_RENDER_D3D=OFF -DSDL_RENDER_D3D11=OFF -DSDL_RENDER_D3D12=OFF \
    -DSDL_OPENGL=ON -DSDL_TEST_LIBRARY=OFF -DSDL_INSTALL_DOCS=OFF
fi

# Material made by other people, from Debian's packages, for the real tests:
# unpacked into the cache, never installed and never committed.
TEST_PACKAGES=(tecnoballz-data circuslinux-data freedroid-data madbomber-data xscavenger rockdodger libsixel-examples loadlin)
mkdir -p "$TESTDATA"
for p in "${TEST_PACKAGES[@]}"; do
  if [ ! -f "$TESTDATA/.$p" ]; then
    dl=$(mktemp -d); chmod 755 "$dl"
    (cd "$dl" && apt-get download -qq "$p" >&2) || { $SUDO apt-get update -qq && (cd "$dl" && apt-get download -qq "$p" >&2); }
    dpkg -x "$dl"/*.deb "$TESTDATA"
    rm -rf "$dl"
    touch "$TESTDATA/.$p"
  fi
done

if [ "${1:-}" = --windows ]; then echo "$SDL_WINDOWS_PREFIX"; else echo "$SDL_PREFIX"; fi
