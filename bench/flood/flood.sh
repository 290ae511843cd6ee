#!/usr/bin/env bash
# Flood benchmark: l2g-lldpd side by side with Debian's lldpd on the same setup, inside network
# namespaces created (and removed, also on failure) here.
#
#   bench/flood/flood.sh [--build DIR] [--count N] [--rate FPS] [--idle-seconds S] [--ports "8 32 64"]
#                        [--tx-seconds S]
#
# Flood: one port of the switch namespace gets N LLDPDUs (default 20000 at 5000 per second, bounded
# by 60 s; --rate 0 sends as fast as possible) from the peer namespace. Reported per daemon: CPU time per received frame, frames counted versus
# sent, peak resident memory, and for l2g-lldpd the management round trip during the flood.
# Idle: each daemon on 8, 32 and 64 ports for S seconds (default 20): CPU and resident memory.
# Transmit (with --tx-seconds S, default 0 = skipped): each daemon on 64 ports sending every second,
# its system calls counted by strace for S seconds and divided by the 64 * S LLDPDUs due.
# Goals: at most half of lldpd's CPU per received frame, no more memory than lldpd, management
# answered within 10 ms during the flood.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$ROOT/build
COUNT=20000
RATE=5000
IDLE=20
PORTS="8 32 64"
TX=0
while [ $# -gt 0 ]; do
    case "$1" in
        --build) BUILD=$2; shift 2 ;;
        --count) COUNT=$2; shift 2 ;;
        --rate) RATE=$2; shift 2 ;;
        --idle-seconds) IDLE=$2; shift 2 ;;
        --ports) PORTS=$2; shift 2 ;;
        --tx-seconds) TX=$2; shift 2 ;;
        *) echo "usage: $0 [--build DIR] [--count N] [--rate FPS] [--idle-seconds S] [--ports LIST] [--tx-seconds S]" >&2; exit 2 ;;
    esac
done
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)" >&2; exit 1; }
L2G=$BUILD/daemon/l2g-lldpd
[ -x "$L2G" ] || { echo "build l2g-lldpd first: ninja -C $BUILD l2g-lldpd" >&2; exit 1; }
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

# setup P: the switch namespace with ports s0..s(P-1), each joined to p<i> in the peer namespace.
setup() {
    local n=$1 i
    netns_add "$ns_sw"
    netns_add "$ns_peer"
    for ((i = 0; i < n; i++)); do
        ip link add "s$i" netns "$ns_sw" type veth peer name "p$i" netns "$ns_peer"
        ip -n "$ns_sw" link set "s$i" up
        ip -n "$ns_peer" link set "p$i" up
    done
    ip -n "$ns_sw" addr add 192.0.2.1/24 dev s0
}

# spawn NAME command...: in the switch namespace; sets $spawned to the program's own PID.
spawn() {
    spawn_in "$ns_sw" "$work/$1.pid" "$work/$1.log" "${@:2}" || { echo "could not start $1" >&2; exit 1; }
}

start_l2g() {   # ports [startup-file]
    local n=$1 i args=()
    for ((i = 0; i < n; i++)); do args+=(--interface "s$i"); done
    [ -n "${2:-}" ] && args+=(--config "$2")
    spawn l2g "$L2G" --foreground --socket "$work/l2g.sock" "${args[@]}"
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
    sent=$(ip netns exec "$ns_peer" timeout 90 python3 "$PY" send --interface p0 --count "$COUNT" --rate "$RATE" --max-seconds 60)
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
print("cpu per frame: %.2fx of lldpd's (goal: at most 0.5x)" % (ours / theirs if theirs else float("nan")))
print("peak memory: %s kB vs %s kB (goal: no more than lldpd)" % (a[3], a[7]))
if a[8]:
    p = json.loads(a[8])
    print("management during the flood: %d requests, median %.2f ms, p99 %.2f ms, max %.2f ms (goal: within 10 ms)"
          % (p["count"], p["median_ms"], p["p99_ms"], p["max_ms"]))
EOF2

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
