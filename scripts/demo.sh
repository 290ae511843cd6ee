#!/usr/bin/env bash
# The real thing on this machine, inside network namespaces it creates and removes again:
# three l2g-lldpd switches in a line joined by veth pairs, and Debian's lldpd as a host on the
# last one. Waits for discovery, prints each switch's neighbors and lldpd's view, cleans up.
#
#   host0 (lldpd) --- ge2 [sw3] ge1 --- ge2 [sw2] ge1 --- ge1 [sw1]
#
# Installs what it needs (scripts/packages.txt: lldpd, iproute2, the build tools) first.
# Needs root (network namespaces): run by another user it starts itself again through sudo.
# Nothing is sent on the machine's own interfaces.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "the demo needs root: it creates network namespaces" >&2; exit 1; }
    exec sudo env ${L2G_DEMO_BUILD:+L2G_DEMO_BUILD="$L2G_DEMO_BUILD"} bash "$ROOT/scripts/demo.sh" "$@"
fi

bash scripts/install-packages.sh
BUILD=${L2G_DEMO_BUILD:-$ROOT/build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$BUILD" -j"$(nproc 2>/dev/null || echo 2)" l2g-lldpd l2g-lldpctl >/dev/null
LLDPD=$BUILD/daemon/l2g-lldpd
CTL=$BUILD/cli/l2g-lldpctl

tag=l2gdemo-$$
work=$(mktemp -d /tmp/l2g-demo.XXXXXX)
chmod 711 "$work"   # lldpcli drops privileges before it reaches lldpd's socket in here
stop_tenths=50
source "$ROOT/scripts/lib/netns.sh"
on_exit() { [ "$1" -eq 0 ] && echo "== removed the namespaces and everything in them"; }

ns() { echo "$tag-$1"; }
for n in sw1 sw2 sw3 host0; do
    netns_add "$(ns $n)"
    ip -n "$(ns $n)" link set lo up
done
link() {   # ns1 if1 ns2 if2
    ip link add "$2" netns "$(ns $1)" type veth peer name "$4" netns "$(ns $3)"
    ip -n "$(ns $1)" link set "$2" up
    ip -n "$(ns $3)" link set "$4" up
}
link sw1 e1 sw2 e1
link sw2 e2 sw3 e1
link sw3 e2 host0 eth0
ip -n "$(ns sw1)" addr add 192.0.2.1/24 dev e1
ip -n "$(ns sw2)" addr add 192.0.2.2/24 dev e1
ip -n "$(ns sw3)" addr add 192.0.2.3/24 dev e1
ip -n "$(ns host0)" addr add 192.0.2.100/24 dev eth0

# spawn NS LOG command...: runs in the namespace; records the program's own PID.
spawn() { spawn_in "$(ns $1)" "$work/pid.$RANDOM" "$2" "${@:3}" || fail "${*:3} did not start"; }

# The startup configuration, in l2g-lldpctl's words: every port sending and receiving with all
# optional TLVs, an LLDPDU every 5 seconds so the demo does not wait long.
cat >"$work/startup.conf" <<'CONF'
configure port all mode rxtx tlvs all pvid-tlv on
configure lldp tx-interval 5
configure lldp on
CONF
for n in sw1 sw2 sw3; do
    ports=()
    case $n in
        sw1) ports=(--interface e1:ge1) ;;
        *) ports=(--interface e1:ge1 --interface e2:ge2) ;;
    esac
    cat >"$work/$n.toml" <<TOML
[system]
name = "$n"
description = "l2g demo switch $n"
location = "demo rack"
TOML
    spawn "$n" "$work/$n.log" "$LLDPD" --foreground --platform "$work/$n.toml" --config "$work/startup.conf" \
        --socket "$work/$n.sock" "${ports[@]}"
done
spawn host0 "$work/lldpd.log" lldpd -d -I eth0 -S "Debian lldpd on host0" -u "$work/lldpd.sock" \
    -p "$work/lldpd.pid" -O /dev/null
lldpd_pid=$spawned
for _ in $(seq 1 50); do
    ip netns exec "$(ns host0)" lldpcli -u "$work/lldpd.sock" show configuration >/dev/null 2>&1 && break
    sleep 0.2
done
for child in $(cat "/proc/$lldpd_pid/task/$lldpd_pid/children" 2>/dev/null); do pids+=("$child"); done
ip netns exec "$(ns host0)" lldpcli -u "$work/lldpd.sock" configure system hostname host0 >/dev/null
ip netns exec "$(ns host0)" lldpcli -u "$work/lldpd.sock" configure lldp tx-interval 5 >/dev/null

# Neighbors each switch should end up with: sw1 one, sw2 two, sw3 two (sw2 and host0).
want() { case $1 in sw1) echo 1 ;; *) echo 2 ;; esac; }
count() { "$CTL" --socket "$work/$1.sock" show neighbors 2>/dev/null | tail -n +2 | grep -c . || true; }
echo "== waiting for discovery (three l2g-lldpd switches and lldpd)"
for _ in $(seq 1 60); do
    ok=1
    for n in sw1 sw2 sw3; do [ "$(count $n)" -ge "$(want $n)" ] || ok=0; done
    [ $ok = 1 ] && break
    sleep 1
done
for n in sw1 sw2 sw3; do
    echo
    echo "== $n: l2g-lldpctl show neighbors"
    "$CTL" --socket "$work/$n.sock" show neighbors
done
echo
echo "== host0: lldpcli show neighbors (Debian's lldpd)"
ip netns exec "$(ns host0)" lldpcli -u "$work/lldpd.sock" show neighbors summary
[ $ok = 1 ] || { echo "not every neighbor was discovered in time" >&2; exit 1; }
