#!/usr/bin/env bash
# Memory benchmark: l2g-lldpd side by side with Debian's lldpd on the same ports, inside network
# namespaces created (and removed, also on failure) here.
#
#   bench/memory/memory.sh [--build DIR] [--ports N] [--runs R] [--settle S]
#                          [--scenario alone|shared|both] [--build-of NAME=BINARY]...
#                          [--args "ARGS"] [--breakdown]
#
# The switch namespace has N ports (default 64), each a veth pair to a peer namespace. Each run
# starts one daemon on the switch ports, waits S seconds (default 6) and reads its memory from
# /proc; the daemons take turns, R runs each (default 5), and the medians are printed.
#   alone   every far end sends one LLDPDU (TTL an hour) once the daemon is up, so that each port
#           has a neighbor and no other process maps the daemon's program or libraries beyond
#           what the machine maps anyway
#   shared  a second instance of the same daemon runs on the far ends: the neighbors are that
#           instance, which also maps the same files, so their pages are no longer unique
# Each daemon is read twice: idle, and after one management request that lists every neighbor.
# Figures, in kB: RSS, PSS and USS (Private_Clean + Private_Dirty of smaps_rollup) per process;
# lldpd is two processes (a privileged monitor and its worker): both are shown and summed. The
# sum of USS leaves out the pages the two share only with each other, so "unique" counts the
# pages that no process outside the daemon maps (pagemap and kpagecount; for one process, its
# USS), and "anon" the anonymous part of those (heap, stacks, written data: unique whatever else
# runs; the rest are pages of files, unique only while no other process maps the file, and of
# the packet rings). Compared: our RSS with lldpd's two RSS added up (goal at most 0.6x) and our
# unique memory with lldpd's (goal at most 1x).
# --build-of NAME=BINARY  another build of l2g-lldpd, taking turns with the others (the steps of a
#                  change: each is compared with lldpd and with the one given before it; the
#                  build in --build comes last)
# --args "ARGS"    more arguments for every l2g-lldpd, e.g. "--metrics 127.0.0.1:0"
# --breakdown      after the runs, l2g-lldpd's mappings of the last run of each scenario
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$ROOT/build
PORTS=64
RUNS=5
SETTLE=6
SCENARIOS="alone shared"
builds=()
declare -A binary
EXTRA=""
BREAKDOWN=0
while [ $# -gt 0 ]; do
    case "$1" in
        --build) BUILD=$2; shift 2 ;;
        --ports) PORTS=$2; shift 2 ;;
        --runs) RUNS=$2; shift 2 ;;
        --settle) SETTLE=$2; shift 2 ;;
        --scenario) [ "$2" = both ] && SCENARIOS="alone shared" || SCENARIOS=$2; shift 2 ;;
        --build-of) builds+=("${2%%=*}"); binary[${2%%=*}]=${2#*=}; shift 2 ;;
        --args) EXTRA=$2; shift 2 ;;
        --breakdown) BREAKDOWN=1; shift ;;
        *) echo "usage: $0 [--build DIR] [--ports N] [--runs R] [--settle S] [--scenario alone|shared|both]" \
                "[--build-of NAME=BINARY]... [--args ARGS] [--breakdown]" >&2; exit 2 ;;
    esac
done
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces, pagemap)" >&2; exit 1; }
L2G=$BUILD/daemon/l2g-lldpd
[ -x "$L2G" ] || { echo "build l2g-lldpd first: ninja -C $BUILD l2g-lldpd" >&2; exit 1; }
for b in "${builds[@]}"; do
    [ -x "${binary[$b]}" ] || { echo "--build-of $b=${binary[$b]}: not a program" >&2; exit 1; }
    case "$b" in l2g|lldpd) echo "--build-of: $b is taken" >&2; exit 2 ;; esac
done
binary[l2g]=$L2G
command -v lldpd >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y lldpd >/dev/null
PY=$ROOT/bench/memory/memory.py
read -r -a extra <<<"$EXTRA"

tag=l2gmem-$$
ns_sw=$tag-sw
ns_peer=$tag-peer
work=$(mktemp -d /tmp/l2g-memory.XXXXXX)
chmod 711 "$work"   # lldpcli drops privileges before it reaches lldpd's socket in here
stop_tenths=150   # at 64 ports l2g-lldpd takes about 5 s to stop
source "$ROOT/scripts/lib/netns.sh"

netns_add "$ns_sw"
netns_add "$ns_peer"
sw_list="" peer_list=""
sw_args=() peer_args=() peer_ifs=()
veth_ports "$ns_sw" s "$ns_peer" p "$PORTS"
for ((i = 0; i < PORTS; i++)); do
    sw_list="$sw_list${sw_list:+,}s$i"
    peer_list="$peer_list${peer_list:+,}p$i"
    sw_args+=(--interface "s$i")
    peer_args+=(--interface "p$i")
    peer_ifs+=(--interface "p$i")
done

# start_ours NS NAME BINARY IF-ARGS...: sets $pid.
start_ours() {
    local ns=$1 name=$2 bin=$3
    shift 3
    spawn_in "$ns" "$work/$name.pid" "$work/$name.log" "$bin" --foreground --socket "$work/$name.sock" \
        "${extra[@]}" "$@" || fail "could not start $name"
    pid=$spawned
    wait_for 100 test -S "$work/$name.sock" || { cat "$work/$name.log"; fail "$name did not start"; }
}

# start_lldpd NS NAME INTERFACES: sets $pid (the monitor) and $worker.
start_lldpd() {
    local ns=$1 name=$2 list=$3
    spawn_in "$ns" "$work/$name.pid" "$work/$name.log" lldpd -d -I "$list" -u "$work/$name.sock" \
        -p "$work/$name.lldpd-pid" -O /dev/null || fail "could not start $name"
    pid=$spawned
    wait_for 100 ip netns exec "$ns" lldpcli -u "$work/$name.sock" show configuration || fail "$name did not start"
    worker=$(cat "/proc/$pid/task/$pid/children" 2>/dev/null | awk '{print $1}')
    [ -n "$worker" ] || fail "$name: no worker process"
}

neighbors_of() {   # impl name
    case "$1" in
        lldpd) ip netns exec "$ns_sw" lldpcli -u "$work/$2.sock" -f keyvalue show neighbors | grep -c '\.chassis\.name=' || true ;;
        *) "$BUILD/cli/l2g-lldpctl" -s "$work/$2.sock" -f json show neighbors |
               python3 -c 'import json,sys; j=json.load(sys.stdin); print(len(j.get("neighbors", j) if isinstance(j, dict) else j))' 2>/dev/null || echo "?" ;;
    esac
}

impls=("${builds[@]}" l2g lldpd)
results=$work/results.jsonl
: >"$results"
for scenario in $SCENARIOS; do
    for ((run = 1; run <= RUNS; run++)); do
        for impl in "${impls[@]}"; do
            bin=${binary[$impl]:-}
            case "$impl" in
                lldpd) start_lldpd "$ns_sw" sw "$sw_list"; measured=(--pid "$pid" --pid "$worker") ;;
                *) start_ours "$ns_sw" sw "$bin" "${sw_args[@]}"; measured=(--pid "$pid") ;;
            esac
            mpid=$pid
            # The neighbors on the far ends, once the measured daemon listens.
            if [ "$scenario" = shared ]; then
                case "$impl" in
                    lldpd) start_lldpd "$ns_peer" peer "$peer_list" ;;
                    *) start_ours "$ns_peer" peer "$bin" "${peer_args[@]}" ;;
                esac
            else
                ip netns exec "$ns_peer" python3 "$PY" announce "${peer_ifs[@]}"
            fi
            sleep "$SETTLE"
            idle=$(python3 "$PY" figures "${measured[@]}")
            if [ "$BREAKDOWN" = 1 ] && [ "$impl" = l2g ] && [ "$run" = "$RUNS" ]; then
                python3 "$PY" breakdown --pid "$mpid" >"$work/breakdown.$scenario"
            fi
            # Then one management request that lists every neighbor, and the memory after it.
            nb=$(neighbors_of "$impl" sw)
            sleep 2
            after=$(python3 "$PY" figures "${measured[@]}")
            echo "{\"scenario\": \"$scenario\", \"impl\": \"$impl\", \"run\": $run, \"neighbors\": \"$nb\"," \
                 "\"idle\": $idle, \"after\": $after}" >>"$results"
            stop_all
        done
    done
done

python3 - "$results" "$PORTS" "$SETTLE" "${builds[@]}" <<'EOF'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1])]
ports, settle, builds = sys.argv[2], sys.argv[3], sys.argv[4:]
def med(xs):
    xs = list(xs)
    return statistics.median(xs) if xs else float("nan")
names = {"l2g": "l2g-lldpd", "lldpd": "lldpd"}
names.update({b: b for b in builds})
keys = ("rss_kb", "pss_kb", "uss_kb", "unique_kb", "unique_anon_kb")
for scenario in dict.fromkeys(r["scenario"] for r in rows):
    rs = [r for r in rows if r["scenario"] == scenario]
    n = max(r["run"] for r in rs)
    impls = list(dict.fromkeys(r["impl"] for r in rs))
    for phase, what in (("idle", "%s s after start" % settle), ("after", "after one request listing the neighbors")):
        print("== %s, %s: %s ports, medians of %d runs (kB)" % (scenario, what, ports, n))
        print("%-22s %8s %8s %8s %8s %8s %8s %10s" % ("daemon", "RSS", "PSS", "USS", "unique", "anon", "threads",
                                                     "neighbors"))
        for impl in impls:
            ri = [r[phase] for r in rs if r["impl"] == impl]
            nbs = ",".join(sorted(set(r["neighbors"] for r in rs if r["impl"] == impl)))
            nproc = len(ri[0]["procs"])
            if nproc > 1:
                for i, part in enumerate(["monitor", "worker"]):
                    vals = [list(r["procs"].values())[i] for r in ri]
                    print("%-22s %8.0f %8.0f %8.0f %8s %8s %8.0f" % ("%s %s" % (names[impl], part),
                          med(v["rss_kb"] for v in vals), med(v["pss_kb"] for v in vals),
                          med(v["uss_kb"] for v in vals), "", "", med(v["threads"] for v in vals)))
            t = {k: med(r["total"][k] for r in ri) for k in keys}
            th = med(sum(p["threads"] for p in r["procs"].values()) for r in ri)
            print("%-22s %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %10s" % (names[impl] + (" (both)" if nproc > 1 else ""),
                  t["rss_kb"], t["pss_kb"], t["uss_kb"], t["unique_kb"], t["unique_anon_kb"], th, nbs))
        def ratio(impl, key, other="lldpd"):
            # the median of the ratios of runs taken in turn, so that drift between runs cancels
            a = [r[phase]["total"][key] for r in rs if r["impl"] == impl]
            b = [r[phase]["total"][key] for r in rs if r["impl"] == other]
            return med(x / y for x, y in zip(a, b) if y)
        ours = [i for i in impls if i != "lldpd"]
        for impl in ours:
            print("%s: RSS %.2fx of lldpd's two processes added up (goal at most 0.6x); unique %.2fx of lldpd's"
                  " (goal at most 1x; anonymous part %.2fx); USS %.2fx of lldpd's two USS added up; PSS %.2fx"
                  % (names[impl], ratio(impl, "rss_kb"), ratio(impl, "unique_kb"), ratio(impl, "unique_anon_kb"),
                     ratio(impl, "uss_kb"), ratio(impl, "pss_kb")))
        for prev, impl in zip(ours, ours[1:]):
            d = {k: med(r[phase]["total"][k] for r in rs if r["impl"] == impl) -
                    med(r[phase]["total"][k] for r in rs if r["impl"] == prev) for k in keys}
            print("%s against %s: RSS %+.0f kB, USS %+.0f kB, unique %+.0f kB (anonymous %+.0f kB)"
                  % (names[impl], names[prev], d["rss_kb"], d["uss_kb"], d["unique_kb"], d["unique_anon_kb"]))
        print()
EOF
if [ "$BREAKDOWN" = 1 ]; then
    for scenario in $SCENARIOS; do
        echo "== l2g-lldpd's mappings ($scenario, last run)"
        cat "$work/breakdown.$scenario"
        echo
    done
fi
