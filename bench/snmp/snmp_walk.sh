#!/usr/bin/env bash
# A full walk of the LLDP MIBs (1.0.8802.1.1.2) with 64 ports that each hold a neighbor, side by
# side: l2g-lldpd --agentx against Debian's lldpd with its own AgentX subagent (lldpd -x), each
# under its own snmpd master, in network namespaces this script creates and removes. The
# neighbors are Debian's lldpd on the far ends (one instance per setup, tx-interval 1 s).
#
# Prints per agent: values walked, the median of the walk times (snmpwalk and snmpbulkwalk), and
# the frames the agent counted against the frames the peer sent while the walks ran; then the
# ratio of the walk times (ours / lldpd's).
#
#   sudo bench/snmp/snmp_walk.sh [--ports 64] [--runs 5] [BUILD_DIR]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
PORTS=64
RUNS=5
BUILD=$ROOT/build
while [ $# -gt 0 ]; do
    case $1 in
    --ports) PORTS=$2; shift 2 ;;
    --runs) RUNS=$2; shift 2 ;;
    *) BUILD=$1; shift ;;
    esac
done
daemon_bin=$BUILD/daemon/l2g-lldpd
ctl_bin=$BUILD/cli/l2g-lldpctl
[ "$(id -u)" -eq 0 ] || { echo "needs root" >&2; exit 1; }
[ -x "$daemon_bin" ] || { echo "build $daemon_bin first" >&2; exit 1; }

tag=l2gb$$
work=$(mktemp -d /tmp/l2g-snmpbench.XXXXXX)
chmod 711 "$work"
export MIBS= SNMPCONFPATH=$work SNMP_PERSISTENT_DIR=$work/persist
# l2g-lldpd takes about 6 s to stop with 64 ports (with or without SNMP).
stop_tenths=200
source "$(dirname "$0")/../../scripts/lib/netns.sh"
spawn() {   # namespace, name, command...
    spawn_in "$1" "$work/$2.pid" "$work/$2.log" "${@:3}" || { echo "${*:3} did not start" >&2; exit 1; }
}
echo "hexOutputLength 0" >"$work/snmp.conf"

# One setup: the measured agent's namespace (its snmpd on 127.0.0.1:1161) and the peers'.
setup() {   # name
    local s=$1 i
    netns_add "$tag-$s"
    netns_add "$tag-$s-peer"
    ip -n "$tag-$s" link set lo up
    veth_ports "$tag-$s" e "$tag-$s-peer" p "$PORTS"
    cat >"$work/$s-snmpd.conf" <<EOF2
master agentx
agentXSocket $work/$s-agentx.sock
agentaddress udp:127.0.0.1:1161
rocommunity public 127.0.0.1
EOF2
    spawn "$tag-$s" "$s-snmpd" snmpd -f -Lo -C -c "$work/$s-snmpd.conf"
    spawn "$tag-$s-peer" "$s-peer" lldpd -d -I 'p*' -S "bench peer" -u "$work/$s-peer.sock" -p "$work/$s-peer.pidfile" -O /dev/null
    wait_for 100 ip netns exec "$tag-$s-peer" lldpcli -u "$work/$s-peer.sock" show configuration || { echo "peer lldpd of $s" >&2; exit 1; }
    for c in $(pgrep -P "$(cat "$work/$s-peer.pid")" || true); do pids+=("$c"); done
    ip netns exec "$tag-$s-peer" lldpcli -u "$work/$s-peer.sock" configure lldp tx-interval 1 >/dev/null
}

setup ours
args=()
for ((i = 0; i < PORTS; i++)); do args+=(--interface "e$i:ge$((i + 1))"); done
printf 'configure lldp tx-interval 30\nconfigure port all mode rxtx tlvs all pvid-tlv on\nconfigure lldp on\n' >"$work/ours.conf"
spawn "$tag-ours" ours "$daemon_bin" --foreground --socket "$work/ours.sock" --config "$work/ours.conf" \
    --agentx "$work/ours-agentx.sock" "${args[@]}"

setup lldpd
spawn "$tag-lldpd" lldpd lldpd -d -x -X "$work/lldpd-agentx.sock" -I 'e*' -u "$work/lldpd.sock" -p "$work/lldpd.pidfile" -O /dev/null
wait_for 100 ip netns exec "$tag-lldpd" lldpcli -u "$work/lldpd.sock" show configuration || { echo "measured lldpd" >&2; exit 1; }
for c in $(pgrep -P "$(cat "$work/lldpd.pid")" || true); do pids+=("$c"); done

rem_rows() { ip netns exec "$tag-$1" snmpwalk -v2c -c public -On 127.0.0.1:1161 .1.0.8802.1.1.2.1.4.1.1.9 2>/dev/null | grep -c STRING || true; }
for s in ours lldpd; do
    for _ in $(seq 1 300); do [ "$(rem_rows $s)" -ge "$PORTS" ] && break; sleep 0.2; done
    [ "$(rem_rows $s)" -ge "$PORTS" ] || { echo "$s: only $(rem_rows $s) neighbors in lldpRemTable" >&2; exit 1; }
done

# Frames the measured agent counted, and frames its peer sent, so far.
rx_count() {
    if [ "$1" = ours ]; then
        "$ctl_bin" --socket "$work/ours.sock" -f json show statistics | jq '[.. | objects | select(has("rx_frames_total")) | .rx_frames_total] | add'
    else
        ip netns exec "$tag-lldpd" lldpcli -u "$work/lldpd.sock" -f json show statistics summary | jq '.lldp.summary.rx.rx | tonumber'
    fi
}
tx_count() {
    ip netns exec "$tag-$1-peer" lldpcli -u "$work/$1-peer.sock" -f json show statistics summary | jq '.lldp.summary.tx.tx | tonumber'
}
calc() { awk "BEGIN { print $* }"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
declare -A walk bulk lines rxrate rx0 tx0
# The runs alternate between the two agents, so that both meet the same load of the machine.
for s in ours lldpd; do
    ip netns exec "$tag-$s" snmpwalk -v2c -c public -On 127.0.0.1:1161 .1.0.8802.1.1.2 >/dev/null   # warm-up
    : >"$work/$s.walk"
    : >"$work/$s.bulk"
    rx0[$s]=$(rx_count $s)
    tx0[$s]=$(tx_count $s)
done
t0=$(date +%s.%N)
for _ in $(seq 1 "$RUNS"); do
    for s in ours lldpd; do
        a=$(date +%s.%N)
        ip netns exec "$tag-$s" snmpwalk -v2c -c public -On 127.0.0.1:1161 .1.0.8802.1.1.2 >"$work/$s.out"
        b=$(date +%s.%N)
        ip netns exec "$tag-$s" snmpbulkwalk -v2c -c public -On -Cr25 127.0.0.1:1161 .1.0.8802.1.1.2 >/dev/null
        c=$(date +%s.%N)
        calc "$b - $a" >>"$work/$s.walk"
        calc "$c - $b" >>"$work/$s.bulk"
    done
done
t1=$(date +%s.%N)
for s in ours lldpd; do
    walk[$s]=$(median <"$work/$s.walk")
    bulk[$s]=$(median <"$work/$s.bulk")
    lines[$s]=$(wc -l <"$work/$s.out")
    rxrate[$s]="$(($(rx_count $s) - rx0[$s])) counted / $(($(tx_count $s) - tx0[$s])) sent in $(printf '%.1f' "$(calc "$t1 - $t0")") s"
done
printf '%-8s %8s %12s %14s   %s\n' agent values "snmpwalk s" "snmpbulkwalk s" "frames during the walks"
for s in ours lldpd; do
    printf '%-8s %8s %12.3f %14.3f   %s\n' "$s" "${lines[$s]}" "${walk[$s]}" "${bulk[$s]}" "${rxrate[$s]}"
done
printf 'ratio ours/lldpd: snmpwalk %.2f, snmpbulkwalk %.2f (per value: %.2f)\n' \
    "$(calc "${walk[ours]} / ${walk[lldpd]}")" "$(calc "${bulk[ours]} / ${bulk[lldpd]}")" \
    "$(calc "(${walk[ours]} / ${lines[ours]}) / (${walk[lldpd]} / ${lines[lldpd]})")"
