# shellcheck shell=bash
# What a namespace test needs before it starts; sourced, it defines functions and nothing else.
#   need_root WHAT    without root: skip (exit 0), or fail under CI=true, where a run must not
#                     pass on what it did not run
#   need_built BIN... every BIN is an executable the build made, else fail

need_root() {   # what
    [ "$(id -u)" -eq 0 ] && return 0
    if [ "${CI:-}" = true ]; then
        echo "FAIL: $1 needs root (CI=true)" >&2
        exit 1
    fi
    echo "SKIP: $1 needs root"
    exit 0
}

need_built() {   # binaries...
    local b
    for b in "$@"; do
        [ -x "$b" ] || { echo "FAIL: $b was not built" >&2; exit 1; }
    done
}
