#!/usr/bin/env bash
# Tries the Linux release (tools/build-linux.sh) as players get it, as root:
#   1. the launcher entry, the AppStream metadata and the package pass
#      desktop-file-validate, appstreamcli and lintian;
#   2. in a fresh Debian 12 root, the package installs with only what it
#      depends on, tiltmania --version answers, and tiltmania --demo
#      --screenshot on the X display (Xvfb when none is given) writes the
#      chooser's picture: the installed game finds its shaders and letters;
#   3. the same for the tarball unpacked in another fresh root with the
#      libraries its README names.
# The fresh root is made once by mmdebstrap from this machine's Debian
# archive and kept as a tarball in the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/debian-archive.sh
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/tiltmania-lumen"
if [ "$(id -u)" != 0 ]; then echo "test-linux-release: needs root (mmdebstrap, chroot)" >&2; exit 1; fi

made=$(tools/build-linux.sh)
deb=$(echo "$made" | sed -n 1p)
tarball=$(echo "$made" | sed -n 2p)
version=$(tools/version.sh)

# 1. What is built, checked by Debian's own tools.
desktop-file-validate tools/linux/org.lumen.tiltmania.desktop
appstreamcli validate --no-net tools/linux/org.lumen.tiltmania.metainfo.xml
# Every error and warning fails, but for two tags, left on purpose: the
# project has no licence text for a copyright file and keeps no change log
# (no-copyright-file, no-changelog).
lintian --fail-on error,warning --suppress-tags no-copyright-file,no-changelog "$deb"

# 2 and 3. Fresh roots.
base="$CACHE/debian12-root.tar"
if [ ! -f "$base" ]; then
  uri=$(archive_uri)
  if [ -z "$uri" ]; then echo "test-linux-release: no Debian archive address in the apt configuration" >&2; exit 1; fi
  mkdir -p "$CACHE"
  mmdebstrap --variant=apt --quiet bookworm "$CACHE/debian12-root-partial.tar" "deb $uri bookworm main"
  mv "$CACHE/debian12-root-partial.tar" "$base"
fi

if [ -z "${DISPLAY:-}" ]; then
  . tools/xvfb.sh
  start_xvfb
fi
display_number="${DISPLAY#:}"
display_socket="/tmp/.X11-unix/X${display_number%%.*}"

root=""
mounted=()
# leave_root: unmounts what enter_root mounted, last first, and removes the
# root (never crossing into a mount that is still there).
leave_root() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  mounted=()
  if [ -n "$root" ]; then rm -rf --one-file-system "$root"; fi
  root=""
}
trap 'leave_root; kill "${LUMEN_XVFB_PID:-}" 2>/dev/null || true' EXIT

# enter_root: a fresh root from the cached tarball, with /proc, /dev and the
# X display's socket from this machine.
enter_root() {
  root=$(mktemp -d)
  tar -xf "$base" -C "$root"
  mkdir -p "$root/proc" "$root/dev" "$root/tmp/.X11-unix"
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" && mounted+=("$root/dev")
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" && mounted+=("$root/tmp/.X11-unix")
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  in_root apt-get update -qq
}
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin:/usr/games HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }

# try_game PROGRAM: --version, then the demo's chooser into a screenshot.
try_game() {
  local program="$1" answer log
  answer=$(in_root "$program" --version)
  [ "$answer" = "tiltmania $version" ] || { echo "test-linux-release: $program --version said '$answer'" >&2; exit 1; }
  [ -S "$display_socket" ] || { echo "test-linux-release: no X socket $display_socket" >&2; exit 1; }
  rm -f "$root/tmp/shot.png"
  if ! log=$(in_root env DISPLAY="$DISPLAY" SDL_AUDIO_DRIVER=dummy "$program" --demo --scale 1 --screenshot /tmp/shot.png 2>&1); then
    echo "$log" >&2
    echo "test-linux-release: $program --demo --screenshot failed" >&2
    exit 1
  fi
  if ! head -c 8 "$root/tmp/shot.png" | cmp -s - <(printf '\x89PNG\r\n\x1a\n'); then
    echo "$log" >&2
    echo "test-linux-release: $program wrote no picture" >&2
    exit 1
  fi
  grep -q "demo game: /root/.cache/tiltmania-lumen/demo" <<<"$log" || { echo "$log" >&2; exit 1; }
}

# 2. The package, with only what it depends on.
enter_root
cp "$deb" "$root/tmp/"
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >/dev/null
[ ! -e "$root/usr/games/shaders" ] || { echo "test-linux-release: shaders beside the installed program" >&2; exit 1; }
try_game tiltmania
echo "test-linux-release: the package installs and plays the demo"
leave_root

# 3. The tarball, with the libraries its README names.
enter_root
in_root apt-get install -y -qq --no-install-recommends libcurl4 libopengl0 libgl1 libx11-6 libxext6 libxi6 libxfixes3 libgl1-mesa-dri >/dev/null
tar -xzf "$tarball" -C "$root/opt"
folder="/opt/$(basename "$tarball" .tar.gz)"
in_root ldd "$folder/tiltmania" | grep -q "libSDL3.so.0 => $folder/libSDL3.so.0" ||
  { echo "test-linux-release: the tarball's tiltmania does not take its own SDL3" >&2; exit 1; }
try_game "$folder/tiltmania"
echo "test-linux-release: the tarball unpacks and plays the demo"
