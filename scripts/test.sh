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
# A stage says which trees it uses by a line of its own:
#   # stage-trees: plain   it runs once the plain tree's tests are done
#   # stage-trees: none    it builds what it needs itself and runs beside the sanitized trees' tests
#   (no such line)         it runs after every tree's tests
#
# The time goes to two kinds of work: compiling, which keeps every core busy, and the namespace
# tests and stages, which mostly wait for the daemons' timers. So the two run side by side: while
# the foreground runs one tree's tests (several per core) and the stages, the background builds the
# next tree at a lower priority, then runs the stages that need no tree. Each step's output is shown
# whole, in the order below; the summary gives each step's own time and the whole run's.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 2)
# Tests at a time: most wait on timers; a core or so is left to the background build.
TEST_JOBS=${L2G_TEST_JOBS:-$((JOBS * 4 < JOBS + 8 ? JOBS * 4 : JOBS + 8))}
export CI="${CI:-}"
run_start=$(date +%s)

STATE=$(mktemp -d "${TMPDIR:-/tmp}/l2g-test.XXXXXX")
SUMMARY_FILE=$STATE/summary
: >"$SUMMARY_FILE"
lane_pid=""
stop_lane() {
    # The background lane runs in a process group of its own (job control below).
    [ -n "$lane_pid" ] && kill -TERM -- "-$lane_pid" 2>/dev/null
    lane_pid=""
}
trap 'stop_lane; rm -rf "$STATE"' EXIT
trap 'stop_lane; exit 130' INT TERM

record() {   # name, status, seconds
    printf '%-40s %-5s %4ss\n' "$1" "$2" "$3" >>"$SUMMARY_FILE"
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
summary() {
    echo
    echo "==== summary"
    cat "$SUMMARY_FILE"
    printf '%-40s %-5s %4ss\n' "whole run" "" $(($(date +%s) - run_start))
}

if ! step "install packages" bash scripts/install-packages.sh; then
    echo "cannot install the packages; stopping"
    summary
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
export L2G_ROOT="$ROOT" L2G_BUILD="$ROOT/build" L2G_BUILD_ASAN="$ROOT/build-asan" L2G_BUILD_TSAN="$ROOT/build-tsan"

build_tree() {   # label, dir, build type, sanitizer; leaves $STATE/<label>.built when it succeeded
    local label=$1 dir=$2 type=$3 san=$4
    # Line tables are enough for the plain tree's backtraces and compile a quarter faster.
    step "$label: configure" cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DL2G_SANITIZE="$san" &&
        step "$label: build" ninja -C "$dir" -j"$JOBS" &&
        touch "$STATE/$label.built"
}
test_tree() {    # label, dir, runner prefix...
    local label=$1 dir=$2
    shift 2
    rm -f "$dir/ctest-output.log"   # the closing count reads only this run's
    [ -e "$STATE/$label.built" ] || return 0
    step "$label: tests" "$@" ctest --test-dir "$dir" --output-on-failure -j"$TEST_JOBS" --timeout 300 \
        --output-log "$dir/ctest-output.log"
}

# Stages by the trees they use, each group in name order.
shopt -s nullglob
stages_plain=() stages_none=() stages_all=()
for stage in scripts/test.d/*.sh; do
    if [ ! -x "$stage" ]; then
        echo "(skipping $stage: not executable)"
        continue
    fi
    case "$(sed -n 's/^# stage-trees: *\([a-z]*\).*/\1/p' "$stage" | head -1)" in
    plain) stages_plain+=("$stage") ;;
    none) stages_none+=("$stage") ;;
    *) stages_all+=("$stage") ;;
    esac
done
run_stage() {
    step "stage $(basename "$1")" "$1" </dev/null
}

# A job of the background lane writes its output to $STATE/<job>.log and its summary lines to
# $STATE/<job>.sum; $STATE/<job>.done marks its end. collect waits for it and shows both.
lane_job() {     # job, command...
    local job=$1
    shift
    (SUMMARY_FILE=$STATE/$job.sum && : >"$SUMMARY_FILE" && "$@") >"$STATE/$job.log" 2>&1 </dev/null
    touch "$STATE/$job.done"
}
lane() {
    renice -n 10 "$BASHPID" >/dev/null 2>&1
    lane_job asan build_tree "asan+ubsan" "$ROOT/build-asan" Debug "address,undefined"
    lane_job tsan build_tree "tsan" "$ROOT/build-tsan" Debug "thread"
    local i=0 stage
    for stage in "${stages_none[@]}"; do
        lane_job "stage$i" run_stage "$stage"
        i=$((i + 1))
    done
}
collect() {      # job
    while [ ! -e "$STATE/$1.done" ]; do
        if ! kill -0 "$lane_pid" 2>/dev/null; then
            cat "$STATE/$1.log" 2>/dev/null
            record "background: $1" FAIL 0
            return 1
        fi
        sleep 1
    done
    cat "$STATE/$1.log"
    cat "$STATE/$1.sum" >>"$SUMMARY_FILE"
}

build_tree "plain" "$ROOT/build" RelWithDebInfo ""
set -m
lane &
lane_pid=$!
set +m

test_tree "plain" "$ROOT/build"
for stage in "${stages_plain[@]}"; do run_stage "$stage"; done
collect asan
test_tree "asan+ubsan" "$ROOT/build-asan"
collect tsan
test_tree "tsan" "$ROOT/build-tsan" "${notaslr[@]}"
for stage in "${stages_all[@]}"; do run_stage "$stage"; done
for i in "${!stages_none[@]}"; do collect "stage$i"; done
wait "$lane_pid"
lane_pid=""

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
while read -r row; do
    case "$row" in
    "stage "*PASS*) total_passed=$((total_passed + 1)) ;;
    "stage "*) total_failed=$((total_failed + 1)) ;;
    esac
done <"$SUMMARY_FILE"

summary
if grep -q ' FAIL ' "$SUMMARY_FILE"; then
    echo "FAILED"
    [ $total_failed -gt 0 ] || total_failed=1
    echo "$total_passed passed, $total_failed failed"
    exit 1
fi
echo "ALL PASSED"
echo "$total_passed passed, $total_failed failed"
