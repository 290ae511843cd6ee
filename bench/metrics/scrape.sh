#!/usr/bin/env bash
# Scrape benchmark: l2g-lldpd --metrics with P ports that each hold a neighbor, inside network
# namespaces created (and removed, also on failure) here.
#
#   bench/metrics/scrape.sh [--build DIR] [--ports 64] [--scrapes 200] [--flood-count 200000]
#                           [--rate FPS] [--scrape-gap S]
#
# Idle: S scrapes back to back, latency percentiles. Flood: port ge1 gets LLDPDUs at full rate (or
# --rate FPS) from the peer namespace (at most 200000 and 30 s), twice: once without scrapes and
# once with scrapes back to back (or S seconds apart); for each, frames sent, counted by the agent,
# and dropped by the kernel before the agent read them. Goals: under 10 ms idle, under 50 ms
# during the flood, and no more frames lost with scrapes than without.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$ROOT/build
PORTS=64
SCRAPES=200
FLOOD=200000
RATE=0
GAP=0
while [ $# -gt 0 ]; do
    case "$1" in
        --build) BUILD=$2; shift 2 ;;
        --ports) PORTS=$2; shift 2 ;;
        --scrapes) SCRAPES=$2; shift 2 ;;
        --flood-count) FLOOD=$2; shift 2 ;;
        --rate) RATE=$2; shift 2 ;;
        --scrape-gap) GAP=$2; shift 2 ;;
        *) echo "usage: $0 [--build DIR] [--ports N] [--scrapes N] [--flood-count N] [--rate FPS] [--scrape-gap S]" >&2; exit 2 ;;
    esac
done
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)" >&2; exit 1; }
L2G=$BUILD/daemon/l2g-lldpd
[ -x "$L2G" ] || { echo "build l2g-lldpd first: ninja -C $BUILD l2g-lldpd" >&2; exit 1; }
PY=$ROOT/bench/metrics/scrape.py
FLOODPY=$ROOT/bench/flood/flood.py
ADDR=127.0.0.1:9474

tag=l2gms-$$
ns_sw=$tag-sw
ns_peer=$tag-peer
work=$(mktemp -d /tmp/l2g-scrape.XXXXXX)
stop_tenths=50
source "$(dirname "$0")/../../scripts/lib/netns.sh"

netns_add "$ns_sw"
netns_add "$ns_peer"
ip -n "$ns_sw" link set lo up
args=()
veth_ports "$ns_sw" s "$ns_peer" p "$PORTS"
for ((i = 0; i < PORTS; i++)); do
    args+=(--interface "s$i:ge$((i + 1))")
done

spawn_in "$ns_sw" "$work/l2g.pid" "$work/l2g.log" "$L2G" --foreground \
    --socket "$work/l2g.sock" --metrics "$ADDR" "${args[@]}" || { cat "$work/l2g.log"; echo "l2g-lldpd did not start" >&2; exit 1; }
wait_for 100 test -S "$work/l2g.sock" || { cat "$work/l2g.log"; echo "l2g-lldpd did not start" >&2; exit 1; }

in_sw() { ip netns exec "$ns_sw" "$@"; }
ip netns exec "$ns_peer" python3 "$PY" neighbors --ports "$PORTS"
held=0
for _ in $(seq 1 50); do
    held=$(in_sw python3 "$PY" values --addr "$ADDR" l2g_lldp_enabled | python3 -c 'import json,sys; print(json.load(sys.stdin)["neighbors"])')
    [ "$held" -ge "$PORTS" ] && break
    sleep 0.2
done
echo "== $PORTS ports, $held holding a neighbor; scrape size and latency"

idle=$(in_sw python3 "$PY" scrape --addr "$ADDR" --count "$SCRAPES")
echo "idle:   $idle"

counters() {
    in_sw python3 "$PY" values --addr "$ADDR" 'l2g_lldp_rx_frames_total{port="ge1"}' \
        'l2g_lldpd_rx_frames_dropped_total'
}
flood_run() {   # with_scrapes
    local before after sent scr="" spid=""
    before=$(counters)
    rm -f "$work/stop"
    if [ "$1" = 1 ]; then
        in_sw python3 "$PY" scrape --addr "$ADDR" --stop-file "$work/stop" --interval "$GAP" >"$work/flood-scrape.json" &
        spid=$!
    fi
    local t0 t1
    t0=$(date +%s.%N)
    sent=$(ip netns exec "$ns_peer" timeout 60 python3 "$FLOODPY" send --interface p0 --count "$FLOOD" --rate "$RATE" --max-seconds 30)
    t1=$(date +%s.%N)
    sleep 1
    touch "$work/stop"
    [ -n "$spid" ] && { wait "$spid" || true; scr=$(cat "$work/flood-scrape.json"); }
    after=$(counters)
    python3 - "$before" "$after" "$sent" "$1" "$scr" "$t0" "$t1" <<'EOF2'
import json, sys
b, a, sent, with_scrapes, scr = json.loads(sys.argv[1]), json.loads(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
rx = 'l2g_lldp_rx_frames_total{port="ge1"}'
dr = 'l2g_lldpd_rx_frames_dropped_total'
got, dropped = int(a[rx] - b[rx]), int(a[dr] - b[dr])
secs = float(sys.argv[7]) - float(sys.argv[6])
print("flood %s scrapes: sent %d in %.1f s (%.0f/s), counted %d, dropped by the kernel %d, unaccounted %d" %
      ("with" if with_scrapes == "1" else "without", sent, secs, sent / secs, got, dropped, sent - got - dropped))
if scr:
    print("flood:  " + scr)
EOF2
}
flood_run 0
flood_run 1
echo "goals: idle p99 under 10 ms, flood p99 under 50 ms, no more frames lost with scrapes than without"
