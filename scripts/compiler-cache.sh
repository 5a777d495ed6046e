# Sourced by the build scripts: compile through ccache where it is
# installed. Paths are hashed relative to the folder that holds the clone,
# and debug builds leave the build folder's own path out of the hash, so a
# second clone or work tree beside it reuses the same objects (its debugger
# then names the first clone's folder as the compile folder).
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
    export CCACHE_NOHASHDIR=true
fi
