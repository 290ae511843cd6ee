#!/bin/bash
# Prints the in-process receive cost of each frame against the floor, as medians of repeated
# runs of bench_rx (one binary, or two to compare, alternated so that drift hits both alike).
#   bench/rx_ratio.sh build-bench/bench/bench_rx [other/bench_rx] [rounds]
set -euo pipefail
bins=("$1")
[ $# -ge 2 ] && [ -x "$2" ] && bins+=("$2")
rounds=${3:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for ((r = 0; r < rounds; r++)); do
    for i in "${!bins[@]}"; do
        "${bins[$i]}" --benchmark_filter='BM_Floor|BM_Rx/' --benchmark_repetitions=5 \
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
for k in sorted(m):
    print(f"  {k:<16} {m[k]:8.1f} ns  {m[k] / m['BM_Floor']:5.2f}x floor")
PY
done
