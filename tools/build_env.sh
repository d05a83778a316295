# Sourced by tools/test.sh and tools/fuzz.sh: how their build trees are configured and compiled.
#
# With ccache installed, every tree compiles through it as the compiler launcher (never through
# ccache's g++ first on PATH, which would change the compiler's path, and CMake drops the preset's
# settings when it resets a tree's cache for a changed compiler).
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  # Sources are built on precompiled headers: ccache caches them only with this sloppiness.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
  # Paths below the checkout are hashed relative to it, so a fresh clone elsewhere (as CI makes)
  # still finds what an earlier clone compiled.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi

# configure PRESET: configures build/PRESET. A tree whose cache names another compiler than its
# preset (one configured with ccache's g++ first on PATH) is configured afresh, so that no setting
# of the preset is lost.
configure() {
  local preset=$1
  local cache="build/$preset/CMakeCache.txt"
  local fresh=()
  if [[ -f $cache ]] && grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=/usr/lib/ccache/' "$cache"; then
    fresh=(--fresh)
  fi
  cmake --preset "$preset" "${fresh[@]}" >/dev/null
}
