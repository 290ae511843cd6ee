#!/usr/bin/env bash
# Management benchmark: l2g-lldpctl against l2g-lldpd and lldpcli against Debian's lldpd, side by
# side on the same ports, inside network namespaces created (and removed, also on failure) here.
#
#   bench/mgmt/mgmt.sh [--build DIR] [--ports N] [--runs R] [--settle S]
#
# The switch namespace has N ports (default 64) joined by veth pairs to a peer namespace, where a
# second lldpd announces itself on every port, so that each port of the switch has a neighbor.
# Both daemons run at once on the switch ports. Then R times (default 30), alternating:
#   show neighbors             (l2g-lldpctl / lldpcli, text)
#   -f json show neighbors --detail   (lldpcli: -f json show neighbors details)
# each timed from process start to exit. Printed: medians, the ratios (goal: at most 0.8x) and
# the resident and unique memory (USS: Private_Clean + Private_Dirty of smaps_rollup) of both
# daemons (lldpd: its monitor and worker together; goals: RSS at most 0.6x, USS at most 1x).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$ROOT/build
PORTS=64
RUNS=30
SETTLE=5
while [ $# -gt 0 ]; do
    case "$1" in
        --build) BUILD=$2; shift 2 ;;
        --ports) PORTS=$2; shift 2 ;;
        --runs) RUNS=$2; shift 2 ;;
        --settle) SETTLE=$2; shift 2 ;;
        *) echo "usage: $0 [--build DIR] [--ports N] [--runs R] [--settle S]" >&2; exit 2 ;;
    esac
done
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)" >&2; exit 1; }
L2G=$BUILD/daemon/l2g-lldpd
CTL=$BUILD/cli/l2g-lldpctl
[ -x "$L2G" ] && [ -x "$CTL" ] || { echo "build first: ninja -C $BUILD l2g-lldpd l2g-lldpctl" >&2; exit 1; }
command -v lldpd >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y lldpd >/dev/null

tag=l2gmg-$$
ns_sw=$tag-sw
ns_peer=$tag-peer
work=$(mktemp -d /tmp/l2g-mgmt.XXXXXX)
chmod 711 "$work"   # lldpcli drops privileges before it reaches lldpd's socket in here
stop_tenths=50
source "$(dirname "$0")/../../scripts/lib/netns.sh"

netns_add "$ns_sw"
netns_add "$ns_peer"
sw_list="" peer_list=""
l2g_args=()
veth_ports "$ns_sw" s "$ns_peer" p "$PORTS"
for ((i = 0; i < PORTS; i++)); do
    sw_list="$sw_list${sw_list:+,}s$i"
    peer_list="$peer_list${peer_list:+,}p$i"
    l2g_args+=(--interface "s$i")
done

# spawn NS NAME command...: sets $spawned to the program's own PID.
spawn() {
    spawn_in "$1" "$work/$2.pid" "$work/$2.log" "${@:3}" || { echo "could not start $2" >&2; exit 1; }
}
children() { cat "/proc/$1/task/$1/children" 2>/dev/null || true; }

spawn "$ns_sw" l2g "$L2G" --foreground --socket "$work/l2g.sock" "${l2g_args[@]}"
l2g_pid=$spawned
spawn "$ns_sw" lldpd lldpd -d -I "$sw_list" -u "$work/lldpd.sock" -p "$work/lldpd.pid" -O /dev/null
lldpd_pid=$spawned
for _ in $(seq 1 100); do
    [ -S "$work/l2g.sock" ] && ip netns exec "$ns_sw" lldpcli -u "$work/lldpd.sock" show configuration >/dev/null 2>&1 &&
        break
    sleep 0.1
done
[ -S "$work/l2g.sock" ] || { cat "$work/l2g.log"; echo "l2g-lldpd did not start" >&2; exit 1; }
for c in $(children "$lldpd_pid"); do pids+=("$c"); done
# The neighbors: one lldpd on the peer ends, started after both daemons listen.
spawn "$ns_peer" peer lldpd -d -I "$peer_list" -u "$work/peer.sock" -p "$work/peer.pid" -O /dev/null
for c in $(children "$spawned"); do pids+=("$c"); done

# Both sockets are files: the clients run where this script runs, without a namespace switch
# in the timed path.
l2g_ctl() { "$CTL" --socket "$work/l2g.sock" "$@"; }
lldp_cli() { lldpcli -u "$work/lldpd.sock" "$@"; }
count_l2g() { l2g_ctl -f json show neighbors | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["neighbors"]))'; }
count_lldpd() {
    lldp_cli -f json show neighbors | python3 -c '
import json, sys
d = json.load(sys.stdin).get("lldp", {})
i = d.get("interface", []) if isinstance(d, dict) else []
print(len(i) if isinstance(i, list) else len(i.keys()) if isinstance(i, dict) else 0)'
}
for _ in $(seq 1 $((SETTLE * 10))); do
    [ "$(count_l2g)" -ge "$PORTS" ] && [ "$(count_lldpd)" -ge "$PORTS" ] && break
    sleep 0.1
done
echo "neighbors: l2g-lldpd $(count_l2g), lldpd $(count_lldpd) of $PORTS ports"

# Times the command R times (alternating with the other side by the caller); microseconds.
time_once() {
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000))
}
declare -A samples
for ((r = 0; r < RUNS; r++)); do
    samples[l2g.text]+="$(time_once l2g_ctl show neighbors) "
    samples[lldpd.text]+="$(time_once lldp_cli show neighbors) "
    samples[l2g.json]+="$(time_once l2g_ctl -f json show neighbors --detail) "
    samples[lldpd.json]+="$(time_once lldp_cli -f json show neighbors details) "
done

echo "lldpd processes: $lldpd_pid $(children "$lldpd_pid")"
mem_of() {   # pid...: "rss_kb uss_kb" summed
    python3 - "$@" <<'EOF'
import sys
rss = uss = 0
for pid in sys.argv[1:]:
    with open("/proc/%s/smaps_rollup" % pid) as f:
        for line in f:
            k, v = line.split(":", 1)
            if k == "Rss":
                rss += int(v.split()[0])
            elif k in ("Private_Clean", "Private_Dirty"):
                uss += int(v.split()[0])
print(rss, uss)
EOF
}
l2g_mem=$(mem_of "$l2g_pid")
lldpd_mem=$(mem_of "$lldpd_pid" $(children "$lldpd_pid"))

python3 - "$PORTS" "${samples[l2g.text]}" "${samples[lldpd.text]}" "${samples[l2g.json]}" "${samples[lldpd.json]}" \
    "$l2g_mem" "$lldpd_mem" <<'EOF'
import statistics, sys
n = sys.argv[1]
med = [statistics.median(int(x) for x in s.split()) / 1000 for s in sys.argv[2:6]]
print("show neighbors, %s ports: l2g-lldpctl %.2f ms, lldpcli %.2f ms: %.2fx (goal: at most 0.8x)"
      % (n, med[0], med[1], med[0] / med[1]))
print("-f json show neighbors --detail: l2g-lldpctl %.2f ms, lldpcli %.2f ms: %.2fx (goal: at most 0.8x)"
      % (med[2], med[3], med[2] / med[3]))
a = [int(x) for x in sys.argv[6].split()]
b = [int(x) for x in sys.argv[7].split()]
print("memory, %s ports: RSS %d kB vs %d kB: %.2fx (goal: at most 0.6x); USS %d kB vs %d kB: %.2fx (goal: at most 1x)"
      % (n, a[0], b[0], a[0] / b[0], a[1], b[1], a[1] / b[1]))
EOF
