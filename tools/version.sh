#!/usr/bin/env bash
# Prints the version that the build defines (CMakeLists.txt's project VERSION).
set -euo pipefail
version=$(sed -n 's/^project(tiltmania_lumen VERSION \([0-9][0-9.]*\) .*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
if [ -z "$version" ]; then echo "version: no project VERSION in CMakeLists.txt" >&2; exit 1; fi
echo "$version"
