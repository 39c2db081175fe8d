# Sourced by the build scripts: the compilers go through ccache (installed by
# tools/setup.sh), with paths taken relative to the checkout and the build
# folder left out of the hash, so that another clone of the project on the
# same machine finds the same objects (their debug information then names
# the folder they were first built in).
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
fi
