#!/usr/bin/env bash
# Installs what is missing, builds three trees (plain, AddressSanitizer + UndefinedBehaviorSanitizer,
# ThreadSanitizer), runs every test in each, then the extra stages of scripts/test.d in name
# order. Exits non-zero when anything failed, after a summary.
#
# Stages in scripts/test.d/*.sh (executable ones only) run from the repository root with
#   L2G_ROOT        the repository root
#   L2G_BUILD       build/       (plain tree)
#   L2G_BUILD_ASAN  build-asan/  (-DL2G_SANITIZE=address,undefined)
#   L2G_BUILD_TSAN  build-tsan/  (-DL2G_SANITIZE=thread)
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 2)
export CI="${CI:-}"

declare -a summary=()
failed=0
record() {   # name, status, seconds
    summary+=("$(printf '%-40s %-5s %4ss' "$1" "$2" "$3")")
    [ "$2" = PASS ] || failed=1
}
step() {     # name, command...
    local name=$1 start rc
    shift
    echo
    echo "==== $name"
    start=$(date +%s)
    "$@"
    rc=$?
    record "$name" "$([ $rc -eq 0 ] && echo PASS || echo FAIL)" $(($(date +%s) - start))
    return $rc
}

if ! step "install packages" bash scripts/install-packages.sh; then
    echo "cannot install the packages; stopping"
    printf '%s\n' "${summary[@]}"
    exit 1
fi

# ThreadSanitizer cannot map its shadow memory with the large address randomisation of recent
# kernels; running the tests with randomisation off avoids that where it is allowed.
notaslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    notaslr=(setarch "$(uname -m)" -R)
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

build_and_test() {   # label, dir, build type, sanitizer, runner prefix...
    local label=$1 dir=$2 type=$3 san=$4
    shift 4
    # Line tables are enough for the plain tree's backtraces and compile a quarter faster.
    if step "$label: configure" cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DL2G_SANITIZE="$san" &&
        step "$label: build" ninja -C "$dir" -j"$JOBS"; then
        rm -f "$dir/ctest-output.log"
        step "$label: tests" "$@" ctest --test-dir "$dir" --output-on-failure -j"$JOBS" --timeout 300 \
            --output-log "$dir/ctest-output.log"
    fi
}

# The sanitized trees use the Debug type, which CMakeLists.txt sets to quick-to-compile flags.
build_and_test "plain" "$ROOT/build" RelWithDebInfo ""
build_and_test "asan+ubsan" "$ROOT/build-asan" Debug "address,undefined"
build_and_test "tsan" "$ROOT/build-tsan" Debug "thread" "${notaslr[@]}"

export L2G_ROOT="$ROOT" L2G_BUILD="$ROOT/build" L2G_BUILD_ASAN="$ROOT/build-asan" L2G_BUILD_TSAN="$ROOT/build-tsan"
shopt -s nullglob
for stage in scripts/test.d/*.sh; do
    if [ -x "$stage" ]; then
        step "stage $(basename "$stage")" "$stage" </dev/null
    else
        echo "(skipping $stage: not executable)"
    fi
done

# One closing count over every tree's tests and every stage (a stage counts as one test).
total_passed=0
total_failed=0
for dir in "$ROOT/build" "$ROOT/build-asan" "$ROOT/build-tsan"; do
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$dir/ctest-output.log" 2>/dev/null | tail -n 1)
    if [ -n "$line" ]; then
        f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
        n=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
        total_passed=$((total_passed + n - f))
        total_failed=$((total_failed + f))
    fi
done
for row in "${summary[@]}"; do
    case "$row" in
    "stage "*PASS*) total_passed=$((total_passed + 1)) ;;
    "stage "*) total_failed=$((total_failed + 1)) ;;
    esac
done

echo
echo "==== summary"
printf '%s\n' "${summary[@]}"
if [ $failed -ne 0 ]; then
    echo "FAILED"
    [ $total_failed -gt 0 ] || total_failed=1
    echo "$total_passed passed, $total_failed failed"
    exit 1
fi
echo "ALL PASSED"
echo "$total_passed passed, $total_failed failed"
