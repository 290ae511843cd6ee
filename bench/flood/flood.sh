#!/usr/bin/env bash
# Flood benchmark: l2g-lldpd side by side with Debian's lldpd on the same setup, inside network
# namespaces created (and removed, also on failure) here.
#
#   bench/flood/flood.sh [--build DIR] [--before DIR] [--count N] [--rate FPS] [--idle-seconds S]
#                        [--ports "8 32 64"] [--tx-seconds S] [--rates "50000 ... 500000"] [--burst B]
#                        [--threads T] [--reps R] [--step-seconds S] [--timer-seconds S]
#
# The frames come from flood_send (bench/flood/flood_send.cpp, built here): bursts of B frames in
# one sendmmsg each, the bursts paced to the rate asked for.
# Flood: one port of the switch namespace gets N LLDPDUs (default 20000 at 5000 per second, one
# at a time, bounded by 60 s; --rate 0 sends as fast as possible) from the peer namespace.
# Reported per daemon: CPU time per received frame, frames counted versus sent, peak resident
# memory, and for l2g-lldpd the management round trip during the flood.
# Rates (--rates "" skips): one port gets bursts of B LLDPDUs (default 64) at each average rate,
# from T sending threads (default 3: a veth delivers on the sending CPU, and one CPU does not
# reach 500,000 a second here), S seconds a step (default 1), R rounds (default 3) with the
# daemons alternating. IPv6 is off in the namespaces, so the interface receives nothing else. Per daemon and
# rate: the frames the switch's interface received, those the daemon counted, the share lost
# between the two, and the CPU per counted frame; then the highest rate without loss in every
# round, and the CPU ratio against lldpd.
# Idle: each daemon on 8, 32 and 64 ports for S seconds (default 20): CPU and resident memory.
# Kernel timers (--timer-seconds S, default 10; 0 or no perf: skipped): each daemon alone on the
# largest port count, idle; perf records the machine's timer set-ups and expiries, and a timer is
# the daemon's when its latest set-up ran in one of the daemon's threads (the kernel sets up a
# packet ring's block timer in its owner's setsockopt). Reported: the expiries a second of the
# daemon's timers, the ring's block timers apart, and the daemon's own wakeups a second (its
# threads' runs, from schedstat).
# Transmit (with --tx-seconds S, default 0 = skipped): each daemon on 64 ports sending every second,
# its system calls counted by strace for S seconds and divided by the 64 * S LLDPDUs due.
# --before DIR adds the l2g-lldpd of another build tree (DIR/daemon/l2g-lldpd) as "before".
# Goals: at most 0.3x lldpd's CPU per received frame; no loss for 64-frame bursts at 100,000
# frames a second, none below 500,000; no more memory than lldpd; management answered within
# 10 ms during the flood.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$ROOT/build
COUNT=20000
RATE=5000
IDLE=20
PORTS="8 32 64"
TX=0
BEFORE=""
RATES="50000 100000 200000 300000 400000 500000"
BURST=64
THREADS=3
REPS=3
STEP=1
TIMERS=10
while [ $# -gt 0 ]; do
    case "$1" in
        --build) BUILD=$2; shift 2 ;;
        --before) BEFORE=$2; shift 2 ;;
        --rates) RATES=$2; shift 2 ;;
        --burst) BURST=$2; shift 2 ;;
        --threads) THREADS=$2; shift 2 ;;
        --reps) REPS=$2; shift 2 ;;
        --step-seconds) STEP=$2; shift 2 ;;
        --timer-seconds) TIMERS=$2; shift 2 ;;
        --count) COUNT=$2; shift 2 ;;
        --rate) RATE=$2; shift 2 ;;
        --idle-seconds) IDLE=$2; shift 2 ;;
        --ports) PORTS=$2; shift 2 ;;
        --tx-seconds) TX=$2; shift 2 ;;
        *) echo "usage: $0 [--build DIR] [--before DIR] [--count N] [--rate FPS] [--idle-seconds S] [--ports LIST] [--tx-seconds S] [--rates LIST] [--burst B] [--threads T] [--reps R] [--step-seconds S] [--timer-seconds S]" >&2; exit 2 ;;
    esac
done
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)" >&2; exit 1; }
L2G=$BUILD/daemon/l2g-lldpd
[ -x "$L2G" ] || { echo "build l2g-lldpd first: ninja -C $BUILD l2g-lldpd" >&2; exit 1; }
IMPLS="l2g lldpd"
if [ -n "$BEFORE" ]; then
    L2G_BEFORE=$BEFORE/daemon/l2g-lldpd
    [ -x "$L2G_BEFORE" ] || { echo "no $L2G_BEFORE" >&2; exit 1; }
    IMPLS="l2g lldpd before"
fi
command -v lldpd >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y lldpd >/dev/null
PY=$ROOT/bench/flood/flood.py

tag=l2gfl-$$
ns_sw=$tag-sw
ns_peer=$tag-peer
work=$(mktemp -d /tmp/l2g-flood.XXXXXX)
chmod 711 "$work"   # lldpcli drops privileges before it reaches lldpd's socket in here
stop_tenths=50
source "$(dirname "$0")/../../scripts/lib/netns.sh"
teardown() { stop_all; netns_del_all; }
SEND=$work/flood_send
c++ -O2 -std=c++20 -pthread -o "$SEND" "$ROOT/bench/flood/flood_send.cpp" || { echo "cannot build the sender" >&2; exit 1; }

# setup P: the switch namespace with ports s0..s(P-1), each joined to p<i> in the peer namespace.
setup() {
    local n=$1 i
    netns_add "$ns_sw"
    netns_add "$ns_peer"
    for ns in "$ns_sw" "$ns_peer"; do   # no router solicitations or listener reports beside the LLDPDUs
        ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
    done
    veth_ports "$ns_sw" s "$ns_peer" p "$n"
    ip -n "$ns_sw" addr add 192.0.2.1/24 dev s0
}

# spawn NAME command...: in the switch namespace; sets $spawned to the program's own PID.
spawn() {
    spawn_in "$ns_sw" "$work/$1.pid" "$work/$1.log" "${@:2}" || { echo "could not start $1" >&2; exit 1; }
}

start_l2g() {   # ports [startup-file [binary]]
    local n=$1 i args=()
    for ((i = 0; i < n; i++)); do args+=(--interface "s$i"); done
    [ -n "${2:-}" ] && args+=(--config "$2")
    spawn l2g "${3:-$L2G}" --foreground --socket "$work/l2g.sock" "${args[@]}"
    for _ in $(seq 1 100); do [ -S "$work/l2g.sock" ] && break; sleep 0.1; done
    [ -S "$work/l2g.sock" ] || { cat "$work/l2g.log"; echo "l2g-lldpd did not start" >&2; exit 1; }
    pid=$spawned
}

start_lldpd() {   # ports
    local n=$1 i list=s0
    for ((i = 1; i < n; i++)); do list="$list,s$i"; done
    spawn lldpd lldpd -d -I "$list" -u "$work/lldpd.sock" -p "$work/lldpd.pid" -O /dev/null
    pid=$spawned
    for _ in $(seq 1 100); do
        ip netns exec "$ns_sw" lldpcli -u "$work/lldpd.sock" show configuration >/dev/null 2>&1 && break
        sleep 0.1
    done
    # lldpd's worker is a child of the monitor started above.
    local child
    for child in $(cat "/proc/$pid/task/$pid/children" 2>/dev/null); do pids+=("$child"); done
}

usage_of() { python3 "$PY" usage --pid "$1"; }
field() { python3 -c 'import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"; }

lldpd_rx() {
    ip netns exec "$ns_sw" lldpcli -u "$work/lldpd.sock" -f json show statistics ports s0 | python3 -c '
import json, sys
j = json.load(sys.stdin)
def find(o):
    if isinstance(o, dict):
        if "rx" in o and isinstance(o["rx"], dict) and "rx" in o["rx"]:
            return int(o["rx"]["rx"])
        for v in o.values():
            r = find(v)
            if r is not None:
                return r
    if isinstance(o, list):
        for v in o:
            r = find(v)
            if r is not None:
                return r
    return None
print(find(j))'
}

start_impl() {   # impl ports
    case "$1" in
        l2g) start_l2g "$2" ;;
        before) start_l2g "$2" "" "$L2G_BEFORE" ;;
        lldpd) start_lldpd "$2" ;;
    esac
}

counted_of() {   # impl
    case "$1" in
        lldpd) lldpd_rx ;;
        *) python3 "$PY" rx-count --socket "$work/l2g.sock" --port 0 ;;
    esac
}

iface_rx() { ip netns exec "$ns_sw" cat /sys/class/net/s0/statistics/rx_packets; }

# The times the threads of the processes given (comma-separated) ran, from schedstat, and when.
runs_of() {
    python3 -c 'import os, sys, time
n = 0
for p in sys.argv[1].split(","):
    for t in os.listdir("/proc/%s/task" % p):
        with open("/proc/%s/task/%s/schedstat" % (p, t)) as f:
            n += int(f.read().split()[2])
print("{\"runs\": %d, \"t\": %f}" % (n, time.monotonic()))' "$1"
}

declare -A res
flood_one() {   # impl
    local impl=$1 before after sent counted probe_out=""
    case "$impl" in
        l2g) start_l2g 1 ;;
        lldpd) start_lldpd 1 ;;
    esac
    sleep 2
    before=$(usage_of "$pid")
    rm -f "$work/stop"
    if [ "$impl" = l2g ]; then
        python3 "$PY" probe --socket "$work/l2g.sock" --stop-file "$work/stop" >"$work/probe.json" &
        local probe_pid=$!
    fi
    sent=$(ip netns exec "$ns_peer" timeout 90 "$SEND" --interface p0 --count "$COUNT" --rate "$RATE" --burst 1 --max-seconds 60 |
        python3 -c 'import json,sys; print(json.load(sys.stdin)["sent"])')
    sleep 2
    touch "$work/stop"
    after=$(usage_of "$pid")
    if [ "$impl" = l2g ]; then
        wait "$probe_pid" || true
        probe_out=$(cat "$work/probe.json")
        counted=$(python3 "$PY" rx-count --socket "$work/l2g.sock" --port 0)
    else
        counted=$(lldpd_rx)
    fi
    local cpu
    cpu=$(python3 -c 'import json,sys; a=json.loads(sys.argv[1]); b=json.loads(sys.argv[2]); print(b["cpu_s"]-a["cpu_s"])' "$before" "$after")
    res[$impl.sent]=$sent
    res[$impl.counted]=$counted
    res[$impl.cpu]=$cpu
    res[$impl.hwm]=$(field "$after" hwm_kb)
    res[$impl.probe]=$probe_out
    stop_all
}

echo "== flood: $COUNT LLDPDUs on one port"
setup 1
flood_one l2g
flood_one lldpd
teardown
python3 - "${res[l2g.sent]}" "${res[l2g.counted]}" "${res[l2g.cpu]}" "${res[l2g.hwm]}" \
    "${res[lldpd.sent]}" "${res[lldpd.counted]}" "${res[lldpd.cpu]}" "${res[lldpd.hwm]}" "${res[l2g.probe]}" <<'EOF2'
import json, sys
a = sys.argv[1:]
def per(cpu, n):
    return float(cpu) / int(n) * 1e6 if int(n) > 0 else float("nan")
rows = [("l2g-lldpd", a[0], a[1], a[2], a[3]), ("lldpd", a[4], a[5], a[6], a[7])]
print("%-10s %8s %8s %10s %14s %12s" % ("daemon", "sent", "counted", "cpu s", "cpu us/frame", "peak RSS kB"))
for name, sent, counted, cpu, hwm in rows:
    print("%-10s %8s %8s %10.3f %14.2f %12s" % (name, sent, counted, float(cpu), per(cpu, counted), hwm))
ours, theirs = per(a[2], a[1]), per(a[6], a[5])
print("cpu per frame: %.2fx of lldpd's (goal: at most 0.3x)" % (ours / theirs if theirs else float("nan")))
print("peak memory: %s kB vs %s kB (goal: no more than lldpd)" % (a[3], a[7]))
if a[8]:
    p = json.loads(a[8])
    print("management during the flood: %d requests, median %.2f ms, p99 %.2f ms, max %.2f ms (goal: within 10 ms)"
          % (p["count"], p["median_ms"], p["p99_ms"], p["max_ms"]))
EOF2

if [ -n "$RATES" ]; then
    echo
    echo "== rates: bursts of $BURST LLDPDUs on one port, $STEP s a step, $REPS rounds (daemons alternating)"
    setup 1
    : >"$work/rates.txt"
    for ((round = 1; round <= REPS; round++)); do
        for impl in $IMPLS; do
            start_impl "$impl" 1
            sleep 2
            for r in $RATES; do
                n=$(python3 -c 'import sys; print(max(int(float(sys.argv[1]) * float(sys.argv[2])), 200 * int(sys.argv[3])))' "$r" "$STEP" "$BURST")
                c0=$(counted_of "$impl"); i0=$(iface_rx); u0=$(usage_of "$pid")
                out=$(ip netns exec "$ns_peer" timeout 60 "$SEND" --interface p0 --count "$n" --rate "$r" --burst "$BURST" \
                    --threads "$THREADS" --max-seconds 30)
                sleep 0.5   # the last block's timeout, and the daemon's reading
                c1=$(counted_of "$impl"); i1=$(iface_rx); u1=$(usage_of "$pid")
                printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$impl" "$r" "$round" "$out" "$((i1 - i0))" "$((c1 - c0))" "$u0" "$u1" >>"$work/rates.txt"
            done
            stop_all
        done
    done
    teardown
    python3 - "$work/rates.txt" "$IMPLS" <<'EOF4'
import json, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    impl, rate, rnd, out, rx, counted, u0, u1 = line.rstrip("\n").split("\t")
    sent = json.loads(out)
    rx, counted = int(rx), int(counted)
    cpu = json.loads(u1)["cpu_s"] - json.loads(u0)["cpu_s"]
    rows.setdefault((impl, int(rate)), []).append((sent["sent"], sent["seconds"], rx, counted, cpu))
impls = sys.argv[2].split()
rates = sorted({r for _, r in rows})
print("%-7s %8s %10s %9s %9s %8s %9s %13s" % ("daemon", "rate", "sent/s", "if rx", "counted", "lost", "lost max", "cpu us/frame"))
best = {}
cpu_of = {}
for impl in impls:
    clean = True
    for r in rates:
        v = rows.get((impl, r), [])
        if not v:
            continue
        lost = [max(0, rx - c) / rx * 100 if rx else 0.0 for _, _, rx, c, _ in v]
        cpf = [cpu / c * 1e6 for _, _, _, c, cpu in v if c > 0]
        sps = [s / t for s, t, _, _, _ in v if t > 0]
        print("%-7s %8d %10.0f %9d %9d %7.2f%% %8.2f%% %13.2f" % (
            impl, r, statistics.median(sps), statistics.median([x[2] for x in v]),
            statistics.median([x[3] for x in v]), statistics.median(lost), max(lost), statistics.median(cpf) if cpf else float("nan")))
        cpu_of[(impl, r)] = statistics.median(cpf) if cpf else float("nan")
        if clean and all(rx - c <= 0 for _, _, rx, c, _ in v):
            best[impl] = r
        else:
            clean = False
for impl in impls:
    print("%-7s highest rate without loss in every round (from the lowest up): %s" % (impl, best.get(impl, "none")))
for impl in impls:
    if impl == "lldpd":
        continue
    ratios = ["%d: %.2fx" % (r, cpu_of[(impl, r)] / cpu_of[("lldpd", r)]) for r in rates
              if (impl, r) in cpu_of and ("lldpd", r) in cpu_of and cpu_of[("lldpd", r)] > 0]
    print("%-7s cpu per frame against lldpd's, by rate: %s (goal: at most 0.3x)" % (impl, ", ".join(ratios)))
EOF4
fi

if [ "$TIMERS" != 0 ] && command -v perf >/dev/null; then
    n=0
    for x in $PORTS; do [ "$x" -gt "$n" ] && n=$x; done
    echo
    echo "== kernel timers: $n ports idle, each daemon alone, $TIMERS s"
    setup "$n"
    for impl in $IMPLS; do
        rm -f "$work/perf.data"
        timeout $((TIMERS + 30)) perf record -q -a -o "$work/perf.data" -e timer:hrtimer_setup -e timer:hrtimer_expire_entry \
            -e timer:timer_init -e timer:timer_expire_entry -- sleep $((TIMERS + 4)) >/dev/null 2>&1 &
        perf_pid=$!
        sleep 0.5
        start_impl "$impl" "$n"
        sleep 3
        tree=$(python3 "$PY" tree --pid "$pid")
        before=$(usage_of "$pid"); w0=$(runs_of "$tree")
        wait "$perf_pid" || true
        w1=$(runs_of "$tree"); after=$(usage_of "$pid")
        stop_all
        perf script -i "$work/perf.data" -F pid,time,event,trace >"$work/perf.txt" 2>/dev/null
        t=$(python3 "$PY" timers --script "$work/perf.txt" --pids "$tree" --seconds "$TIMERS")
        python3 - "$impl" "$t" "$before" "$after" "$w0" "$w1" <<'EOF5'
import json, sys
impl, t = sys.argv[1], json.loads(sys.argv[2])
b, a = json.loads(sys.argv[3]), json.loads(sys.argv[4])
r0, r1 = json.loads(sys.argv[5]), json.loads(sys.argv[6])
s = t["seconds"] or 1
w = (r1["t"] - r0["t"]) or 1
ring = t["by_function"].get("prb_retire_rx_blk_timer_expired", 0)
other = sorted(((k, v) for k, v in t["by_function"].items() if k != "prb_retire_rx_blk_timer_expired"), key=lambda kv: -kv[1])
print("%-7s timer expiries %7.1f/s: ring blocks %7.1f/s, others %6.1f/s (%s); own runs %6.1f/s; cpu %.2f ms/s" % (
    impl, t["total"] / s, ring / s, (t["total"] - ring) / s, ", ".join("%s %d" % kv for kv in other[:3]) or "none",
    (r1["runs"] - r0["runs"]) / w, (a["cpu_s"] - b["cpu_s"]) / w * 1000))
EOF5
    done
    teardown
fi

for n in $PORTS; do
    echo
    echo "== idle: $n ports, $IDLE s"
    setup "$n"
    for impl in l2g lldpd; do
        case "$impl" in
            l2g) start_l2g "$n" ;;
            lldpd) start_lldpd "$n" ;;
        esac
        sleep 3
        before=$(usage_of "$pid")
        sleep "$IDLE"
        after=$(usage_of "$pid")
        python3 -c '
import json, sys
a = json.loads(sys.argv[2]); b = json.loads(sys.argv[3]); s = float(sys.argv[4])
print("%-10s cpu %6.3f s in %.0f s (%5.2f%%)   rss %6d kB   peak %6d kB" %
      (sys.argv[1], b["cpu_s"] - a["cpu_s"], s, 100 * (b["cpu_s"] - a["cpu_s"]) / s, b["rss_kb"], b["hwm_kb"]))' \
            "$impl" "$before" "$after" "$IDLE"
        stop_all
    done
    teardown
done

if [ "$TX" -gt 0 ]; then
    n=64
    echo
    echo "== transmit: $n ports, an LLDPDU per port and second, system calls over $TX s"
    command -v strace >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y strace >/dev/null
    setup "$n"
    printf '%s\n' "configure port all mode rxtx tlvs all pvid-tlv on" "configure lldp tx-interval 1 tx-delay 0" \
        "configure lldp on" >"$work/tx.conf"   # the built-in configuration, sending every second
    for impl in l2g lldpd; do
        case "$impl" in
            l2g) start_l2g "$n" "$work/tx.conf" ;;
            lldpd)
                start_lldpd "$n"
                ip netns exec "$ns_sw" lldpcli -u "$work/lldpd.sock" configure lldp tx-interval 1 >/dev/null ;;
        esac
        sleep 3
        targets=(-p "$pid")
        for child in $(cat "/proc/$pid/task/$pid/children" 2>/dev/null); do targets+=(-p "$child"); done
        timeout -s INT "$TX" strace -f -c -o "$work/$impl.strace" "${targets[@]}" >/dev/null 2>&1 || true
        python3 - "$impl" "$work/$impl.strace" "$((n * TX))" <<'EOF3'
import sys
calls = {}
for line in open(sys.argv[2]):
    f = line.split()
    if len(f) >= 5 and f[3].isdigit() and f[-1] != "total":
        calls[f[-1]] = calls.get(f[-1], 0) + int(f[3])
due = int(sys.argv[3])
total = sum(calls.values())
top = ", ".join("%s %d" % kv for kv in sorted(calls.items(), key=lambda kv: -kv[1])[:6])
print("%-10s %7d system calls for %d LLDPDUs due: %.2f per LLDPDU (%s)" % (sys.argv[1], total, due, total / due, top))
EOF3
        stop_all
    done
    teardown
fi
