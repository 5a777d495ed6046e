# Sourced by the Windows scripts: the wine setting they share. Expects
# $build_dir (the Windows build folder).

export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko install prompts: nothing here needs .NET or a browser.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mingw_runtime_dirs=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)

# Makes the wine prefix at $1 once; a later call finds it ready. Further
# arguments NAME=VALUE go into the prefix's user environment: wine hands
# programs that environment, not the caller's QT_* variables.
ensure_wine_prefix() {
    local prefix="$1"
    shift
    if [ -f "$prefix/.ready" ]; then
        return
    fi
    echo "Making the wine prefix $prefix (once)"
    rm -rf "$prefix"
    WINEPREFIX="$prefix" wineboot -i >/dev/null 2>&1
    local setting
    for setting in "$@"; do
        WINEPREFIX="$prefix" wine reg add 'HKCU\Environment' /v "${setting%%=*}" /d "${setting#*=}" /f >/dev/null 2>&1
    done
    WINEPREFIX="$prefix" wineserver -w
    touch "$prefix/.ready"
}
