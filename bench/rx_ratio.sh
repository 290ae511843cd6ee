#!/bin/bash
# Prints the in-process receive cost of each frame against the floor, from repeated runs of
# bench_rx (one binary, or two to compare, alternated so that drift hits both alike): the three
# frames of BM_Rx, the six of the host mix (BM_RxMix) and the mix in turn (BM_RxMixCycle, per
# frame), and the mix's mean over its six frames. The repetitions of all benchmarks are
# interleaved at random, so that a load that comes and goes on a shared machine falls on the
# floor and the frames alike. Two figures per benchmark: the median of all repetitions, and the
# fastest one, which is the one least disturbed by other work on the machine.
#   bench/rx_ratio.sh build-bench/bench/bench_rx [other/bench_rx] [rounds]
set -euo pipefail
bins=("$1")
[ $# -ge 2 ] && [ -x "$2" ] && bins+=("$2")
rounds=${3:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for ((r = 0; r < rounds; r++)); do
    for i in "${!bins[@]}"; do
        "${bins[$i]}" --benchmark_filter='BM_Floor|BM_Rx/|BM_RxMix' --benchmark_repetitions=15 \
            --benchmark_min_time=0.05 --benchmark_enable_random_interleaving=true \
            --benchmark_format=json >"$tmp/$i.$r.json" 2>/dev/null
    done
done
for i in "${!bins[@]}"; do
    echo "${bins[$i]}"
    python3 - "$tmp"/"$i".*.json <<'PY'
import json, statistics, sys
runs = {}
for path in sys.argv[1:]:
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b["run_name"]
        runs.setdefault(name, []).append(b["cpu_time"] / (6 if name == "BM_RxMixCycle" else 1))  # six a pass
med = {k: statistics.median(v) for k, v in runs.items()}
low = {k: min(v) for k, v in runs.items()}
print(f"  {'':<18} {'median':>9}  {'ratio':>6}   {'fastest':>9}  {'ratio':>6}")
for k in sorted(med):
    print(f"  {k:<18} {med[k]:7.1f}ns  {med[k] / med['BM_Floor']:5.2f}x   {low[k]:7.1f}ns  {low[k] / low['BM_Floor']:5.2f}x")
mix = [k for k in med if k.startswith("BM_RxMix/")]
if mix:
    m = statistics.mean(med[k] for k in mix)
    l = statistics.mean(low[k] for k in mix)
    print(f"  {'host mix, mean':<18} {m:7.1f}ns  {m / med['BM_Floor']:5.2f}x   {l:7.1f}ns  {l / low['BM_Floor']:5.2f}x")
PY
done
