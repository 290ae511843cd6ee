#!/bin/bash
# Prints the in-process receive cost of each frame against the floor, as medians of repeated
# runs of bench_rx (one binary, or two to compare, alternated so that drift hits both alike):
# the three frames of BM_Rx, the six of the host mix (BM_RxMix) and the mix in turn
# (BM_RxMixCycle, per frame), and the mix's mean over its six frames.
#   bench/rx_ratio.sh build-bench/bench/bench_rx [other/bench_rx] [rounds]
set -euo pipefail
bins=("$1")
[ $# -ge 2 ] && [ -x "$2" ] && bins+=("$2")
rounds=${3:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for ((r = 0; r < rounds; r++)); do
    for i in "${!bins[@]}"; do
        "${bins[$i]}" --benchmark_filter='BM_Floor|BM_Rx/|BM_RxMix' --benchmark_repetitions=5 \
            --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null |
            awk '/_median/ {print $1, $4}' >>"$tmp/$i"
    done
done
for i in "${!bins[@]}"; do
    echo "${bins[$i]}"
    python3 - "$tmp/$i" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, ns = line.split()
    runs.setdefault(name.replace("_median", ""), []).append(float(ns))
m = {k: statistics.median(v) for k, v in runs.items()}
if "BM_RxMixCycle" in m:
    m["BM_RxMixCycle"] /= 6   # six frames a pass
floor = m["BM_Floor"]
for k in sorted(m):
    print(f"  {k:<18} {m[k]:8.1f} ns  {m[k] / floor:5.2f}x floor")
mix = [v for k, v in m.items() if k.startswith("BM_RxMix/")]
if mix:
    print(f"  {'host mix, mean':<18} {statistics.mean(mix):8.1f} ns  {statistics.mean(mix) / floor:5.2f}x floor"
          f"  (highest {max(mix) / floor:.2f}x)")
PY
done
