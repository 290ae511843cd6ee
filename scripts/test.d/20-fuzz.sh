#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/: fuzz/fuzz_<target>.cpp with its corpus in fuzz/corpus/<target>/, and those of a
# folder, <folder>/fuzz/fuzz_<target>.cpp with <folder>/fuzz/corpus/. Replays each target's
# committed corpus, then fuzzes each for a bounded time (L2G_FUZZ_SECONDS, default 15) on a
# scratch copy of the corpus. New crashers land in build-fuzz/crashers/<target>/; commit them to
# the target's corpus once fixed.
# A longer run of one target:
#   ASAN_OPTIONS=detect_leaks=0 build-fuzz/fuzz/fuzz_rx -max_total_time=3600 -max_len=1600 \
#       build-fuzz/corpus-work/fuzz_rx fuzz/corpus/fuzz_rx
# stage-trees: none
set -euo pipefail
ROOT=${L2G_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$ROOT"
BUILD=$ROOT/build-fuzz
SECONDS_EACH=${L2G_FUZZ_SECONDS:-15}

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DL2G_BUILD_FUZZ=ON -DL2G_SANITIZE=address,undefined -DL2G_BUILD_DAEMON=OFF >/dev/null
shopt -s nullglob
targets=()
declare -A binary=() seeds=()
for src in fuzz/fuzz_*.cpp */fuzz/fuzz_*.cpp; do
    t=$(basename "$src" .cpp)
    targets+=("$t")
    if [ "${src%%/*}" = fuzz ]; then
        binary[$t]=$BUILD/fuzz/$t
        seeds[$t]=fuzz/corpus/$t
    else
        binary[$t]=$BUILD/${src%%/*}/$t
        seeds[$t]=${src%/*}/corpus
    fi
done
ninja -C "$BUILD" "${targets[@]}"

# Leak detection per input would scan the heap after almost every run (the simulated switch keeps
# released packets in quarantine, so allocations outnumber frees) and slow fuzzing fiftyfold. The
# harness itself fails on any agent block left allocated, and the corpus replay of the unit tests
# runs under LeakSanitizer.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for t in "${targets[@]}"; do
    corpus=${seeds[$t]}
    mkdir -p "$corpus"
    echo "---- $t: replay of $(ls "$corpus" | wc -l) inputs"
    "${binary[$t]}" -runs=0 "$corpus" || status=1
    work=$BUILD/corpus-work/$t
    crashers=$BUILD/crashers/$t
    rm -rf "$work"
    mkdir -p "$work" "$crashers"
    echo "---- $t: fuzzing for ${SECONDS_EACH}s"
    if ! "${binary[$t]}" -max_total_time="$SECONDS_EACH" -max_len=1600 -print_final_stats=1 \
        -artifact_prefix="$crashers/" "$work" "$corpus"; then
        echo "$t: crash; inputs in $crashers"
        status=1
    fi
done
exit $status
