# Sourced by scripts/sanitize.sh and scripts/tsan.sh: what both do around
# their own checker's options. Needs $root.

# Configures a build of the tests with the named checkers (CMake's
# RELEASE_ASSISTANT_SANITIZE) into folder and builds the test programs named
# after it, with the tools they start, or every one for "all". -O1 keeps the
# stacks readable and the build short; the benchmark's numbers mean nothing
# under a checker, so it is left out.
build_with_sanitizers() {
    local folder="$1" sanitize="$2"
    shift 2
    "$root/scripts/install-deps.sh"
    source "$root/scripts/compiler-cache.sh"
    cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
        -DRELEASE_ASSISTANT_SANITIZE="$sanitize" \
        -DRELEASE_ASSISTANT_BUILD_BENCH=OFF >/dev/null
    if [ "$*" = all ]; then
        cmake --build "$folder" --parallel "$(nproc)"
    else
        cmake --build "$folder" --parallel "$(nproc)" --target "$@" standin_tool scripted_tool
    fi
}

# Prints every report file in folder under the heading; false when there
# was one.
no_reports_in() {
    local folder="$1" heading="$2"
    if compgen -G "$folder/*" >/dev/null; then
        echo "$heading"
        for report in "$folder"/*; do
            echo "--- $report"
            cat "$report"
        done
        return 1
    fi
}
