# Sourced by the build scripts: compile through ccache where it is
# installed. Paths are hashed relative to the folder that holds the clone,
# so a second clone or work tree beside it reuses the same objects.
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
fi
