#!/usr/bin/env bash
# Builds the Linux x86-64 release in build-linux, with SDL3 (which Debian 12
# does not have) carried along and found through the programs' own folder:
#   build-linux/Tiltmania-Lumen-VERSION-linux-x86_64.tar.gz
#       tiltmania, tiltmania-tool and libSDL3.so.0, shaders/, font.png and
#       README.txt in one folder, to unpack and start anywhere
#   build-linux/tiltmania-lumen_VERSION_amd64.deb
#       the game for Debian 12, installed under /usr as Debian keeps games
#       (the programs in /usr/games, SDL3 in /usr/lib/games/tiltmania-lumen),
#       depending on Debian's own packages only
# The online service is in neither: a player does not need it.
# Prints the paths of the two files.
set -euo pipefail
cd "$(dirname "$0")/.."
SDL_PREFIX=$(tools/setup.sh | tail -n1)
. tools/ccache.sh
build=build-linux
version=$(tools/version.sh)
# The development build's type, so that the compiler cache serves it; the
# programs are stripped when they are packed.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH="$SDL_PREFIX" \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DLUMEN_TESTS=OFF -DLUMEN_BUNDLE_SDL=ON >/dev/null
cmake --build "$build" --parallel 2 --target tiltmania tiltmania-tool prompt_letters launcher_icons manual_pages bundled_sdl >&2

# The package: cpack installs the game's component into a tree of its own,
# and dpkg-shlibdeps names the Debian packages of the libraries it links.
rm -f "$build"/tiltmania-lumen_*.deb
(cd "$build" && cpack -G DEB >&2)
deb="$build/tiltmania-lumen_${version}_amd64.deb"
[ -f "$deb" ] || { echo "build-linux: cpack made no $deb" >&2; exit 1; }

# The tarball: the installed files, put in one folder.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage/root" cmake --install "$build" --component game --strip >/dev/null
name="Tiltmania-Lumen-$version-linux-x86_64"
release="$stage/$name"
mkdir -p "$release"
cp "$stage/root/usr/games/tiltmania" "$stage/root/usr/games/tiltmania-tool" \
  "$stage/root/usr/lib/games/tiltmania-lumen/libSDL3.so.0" "$release/"
cp -r "$stage/root/usr/share/tiltmania-lumen/shaders" "$stage/root/usr/share/tiltmania-lumen/font.png" "$release/"
cp "$stage/root/usr/share/icons/hicolor/256x256/apps/org.lumen.tiltmania.png" "$release/tiltmania.png"
cp tools/linux/readme.txt "$release/README.txt"
tarball="$build/$name.tar.gz"
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner -czf "$tarball" "$name"
echo "$deb"
echo "$tarball"
