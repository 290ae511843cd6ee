#!/usr/bin/env bash
# l2g-lldpctl end to end, in network namespaces this script creates and removes (also when it
# fails); no frame touches the machine's own interfaces, and only processes started here are
# stopped, by their PIDs.
#
#   sw    l2g-lldpd on s0 (port "ge1")                 <-- veth -->   peer  Debian's lldpd on p0
#   copy  l2g-lldpd on c0, started from sw's running configuration
#
# Checks:
#   - a neighbor shown by `show neighbors -f json` is what lldpd says it sent (chassis, port ID,
#     system name), LLDP-MED included, with the daemon's age of it, and --detail decodes lldpd's
#     civic address;
#   - `configure port` changes what goes on the wire (tshark on the peer) and `show local`;
#   - LLDP-MED policy and civic location configured through the CLI reach lldpd decoded;
#   - a refused operation prints its status name and sentence and exits 1;
#   - `show running-config` read back by --config gives the same running configuration;
#   - `watch` reports the neighbor appearing, changing its name and, when lldpd stops, leaving;
#     a watch whose daemon stops says "daemon stopped" and exits 3.
#
# Usage (root): tests/integration/cli_netns.sh [BUILD_DIR]     (default: build)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-${L2G_BUILD:-$ROOT/build}}
ctl_bin=$BUILD/cli/l2g-lldpctl
daemon_bin=$BUILD/daemon/l2g-lldpd

source "$ROOT/scripts/lib/needs.sh"
need_root "the CLI namespace test"
need_built "$ctl_bin" "$daemon_bin"
for tool in lldpd lldpcli tshark jq; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/packages.txt)" >&2; exit 1; }
done

tag=l2gc$$
ns_sw=$tag-sw
ns_peer=$tag-peer
ns_copy=$tag-copy
work=$(mktemp -d /tmp/l2g-cli.XXXXXX)
# lldpcli drops to the _lldpd user before it connects, so it must reach its socket.
chmod 711 "$work"
stop_tenths=30
log_tail_lines=20
source "$(dirname "$0")/../../scripts/lib/netns.sh"

for ns in "$ns_sw" "$ns_peer" "$ns_copy"; do
    netns_add "$ns" || fail "cannot create network namespace $ns"
done
ip link add s0 netns "$ns_sw" type veth peer name p0 netns "$ns_peer"
ip link add c0 netns "$ns_copy" type veth peer name c1 netns "$ns_copy"
ip -n "$ns_sw" link set s0 up
ip -n "$ns_peer" link set p0 up
ip -n "$ns_copy" link set c0 up
ip -n "$ns_copy" link set c1 up
sw_mac=$(ip -n "$ns_sw" -j link show s0 | jq -r '.[0].address')

# Starts a command in a namespace and records its PID (the command itself, through exec).
spawn() { spawn_in "$@" || fail "${*:4} did not start"; }   # namespace, pid file, log, command...

cat >"$work/sw.conf" <<'EOF'
# a fast transmit interval, so that every change shows within a second or two
configure lldp tx-interval 1
configure port ge1 mode rxtx tlvs all pvid-tlv on
configure lldp on
EOF
spawn "$ns_sw" "$work/sw.pid" "$work/sw.log" "$daemon_bin" --foreground --socket "$work/sw.sock" \
    --interface s0:ge1 --config "$work/sw.conf"
wait_for 50 test -S "$work/sw.sock" || fail "l2g-lldpd did not create its socket"
ctl() { "$ctl_bin" --socket "$work/sw.sock" "$@"; }

# ---- watch from before the neighbor exists
"$ctl_bin" --socket "$work/sw.sock" -f json watch >"$work/watch.out" 2>"$work/watch.log" &
watch_pid=$!
pids+=("$watch_pid")

# ---- Debian's lldpd as an LLDP-MED endpoint on the peer
spawn "$ns_peer" "$work/lldpd.pid" "$work/lldpd.log" lldpd -d -M 3 -I p0 -S "cli test peer" \
    -u "$work/lldpd.sock" -p "$work/lldpd.pidfile" -O /dev/null
lldpd_pid=$(cat "$work/lldpd.pid")
peer() { ip netns exec "$ns_peer" lldpcli -u "$work/lldpd.sock" "$@"; }
wait_for 100 peer show configuration || fail "lldpd did not answer"
# Its privilege-separated worker is a child of the monitor started here.
for child in $(pgrep -P "$lldpd_pid" || true); do pids+=("$child"); done
peer configure lldp tx-interval 1 >/dev/null
peer configure system hostname cli-peer >/dev/null
peer configure ports p0 med location address country DE city Berlin street Alexanderplatz >/dev/null

have_neighbor() { ctl -f json show neighbors | jq -e '.neighbors.ge1.sys_name == "cli-peer"' >/dev/null; }
wait_for 150 have_neighbor || fail "no neighbor cli-peer on ge1: $(ctl show neighbors)"

# ---- the neighbor is what lldpd sent
ctl -f json show neighbors >"$work/neighbors.json"
peer -f json show chassis >"$work/peer_chassis.json"
peer -f json show interfaces ports p0 >"$work/peer_if.json"
want_chassis=$(jq -r '.. | objects | select(has("id")) | .id | select(.type == "mac") | .value' "$work/peer_chassis.json" | head -1)
want_port=$(jq -r '.. | objects | select(has("port")) | .port.id.value' "$work/peer_if.json" | head -1)
got_chassis=$(jq -r '.neighbors.ge1.chassis_id_str' "$work/neighbors.json")
got_port=$(jq -r '.neighbors.ge1.port_id_str' "$work/neighbors.json")
[ -n "$want_chassis" ] || fail "lldpcli shows no chassis MAC"
[ "${got_chassis,,}" = "${want_chassis,,}" ] || fail "chassis ID $got_chassis, lldpd sent $want_chassis"
[ "${got_port,,}" = "${want_port,,}" ] || fail "port ID $got_port, lldpd sent $want_port"
jq -e '.neighbors.ge1.sys_desc == "cli test peer"' "$work/neighbors.json" >/dev/null ||
    fail "system description: $(jq -r .neighbors.ge1.sys_desc "$work/neighbors.json")"
jq -e '.neighbors.ge1.ttl > 0 and .neighbors.ge1.chassis_subtype == 4' "$work/neighbors.json" >/dev/null ||
    fail "TTL or chassis subtype"
jq -e '.neighbors.ge1.med.device_type == 3 and .neighbors.ge1.med.capa_valid == 1' "$work/neighbors.json" >/dev/null ||
    fail "LLDP-MED class III endpoint not shown: $(jq -c .neighbors.ge1.med "$work/neighbors.json")"
# The daemon's age of the neighbor: known since it came, growing.
age1=$(jq -r '.neighbors.ge1.age' "$work/neighbors.json")
[[ "$age1" =~ ^[0-9]+$ ]] || fail "no neighbor age: $age1"
sleep 1.2
age2=$(ctl -f json show neighbors | jq -r '.neighbors.ge1.age')
[ "$age2" -gt "$age1" ] || fail "the neighbor age does not grow: $age1 then $age2"
ok "show neighbors -f json matches what lldpd sent"
wait_for 50 sh -c "'$ctl_bin' --socket '$work/sw.sock' show neighbors --detail | grep -q 'Civic address: *DE, city Berlin, street Alexanderplatz'" ||
    fail "the civic address is not decoded: $(ctl show neighbors --detail)"
ctl show neighbors | grep -Eq '^ge1 +[0-9A-Fa-f:]{17} +.* cli-peer ' || fail "table row: $(ctl show neighbors)"
ctl -f keyvalue show neighbors | grep -qx 'neighbors.ge1.sys_name=cli-peer' || fail "keyvalue form"
ok "show neighbors text, --detail and keyvalue"

# ---- configure a port and see it on the wire and in show local
# The TLV types of the next LLDPDU from the switch that tshark sees on the peer.
wire_types() {
    ip netns exec "$ns_peer" tshark -i p0 -f "ether proto 0x88cc and ether src $sw_mac" -c 1 -a duration:8 \
        -T fields -e lldp.tlv.type 2>/dev/null | head -1
}
has_type() { [[ ",$1," == *",$2,"* ]]; }
ctl configure port ge1 tlvs sys-name pvid-tlv off || fail "configure port ge1 tlvs sys-name"
sleep 1.5
types=$(wire_types)
has_type "$types" 5 || fail "no System Name TLV on the wire: $types"
has_type "$types" 6 && fail "System Description TLV still sent: $types"
has_type "$types" 4 && fail "Port Description TLV still sent: $types"
ctl -f json show local ge1 | jq -e '.local.ge1.max_frame_valid == 0 and .local.ge1.pvid_valid == 0' >/dev/null ||
    fail "show local still shows the IEEE TLVs"
ctl configure port ge1 tlvs all pvid-tlv on
sleep 1.5
types=$(wire_types)
for t in 4 5 6 7 8; do has_type "$types" "$t" || fail "TLV type $t missing after tlvs all: $types"; done
ctl -f json show local ge1 | jq -e '.local.ge1.max_frame_valid == 1 and .local.ge1.pvid_valid == 1' >/dev/null ||
    fail "show local does not show the IEEE TLVs"
ctl -f json show port ge1 | jq -e '.ports.ge1.tlv_sel.sys_desc == 1 and .ports.ge1.mode == "rxtx"' >/dev/null ||
    fail "show port"
ok "configure port changes the wire (tshark) and show local"

# ---- LLDP-MED configured through the CLI, decoded by lldpd
ctl configure med policy 0 application voice vlan 100 priority 5 dscp 46 tagged
ctl configure port ge1 med on med-tlvs network-policy,location med-policies 0 \
    location civic US city Austin street "Congress Avenue" number 100 elin 5125550100
peer_sees() { peer -f json show neighbors ports p0 details | grep -q "$1"; }
wait_for 100 peer_sees Austin || fail "lldpd does not decode our civic address: $(peer show neighbors ports p0 details)"
wait_for 50 peer_sees "Congress Avenue" || fail "civic street missing at lldpd"
wait_for 50 peer_sees 5125550100 || fail "ELIN missing at lldpd"
peer -f json show neighbors ports p0 details |
    jq -e '[.. | objects | select(has("apptype")) | select(.apptype == "Voice" and .vlan.vid == "100" and .pcp == "5" and .dscp == "46")] | length == 1' >/dev/null ||
    fail "lldpd does not see the voice policy: $(peer show neighbors ports p0 details)"
ok "LLDP-MED policy and civic location reach lldpd"

# ---- a refused operation
set +e
err=$(ctl configure port ge1 vlan-names 20 2>&1)
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "a refused operation exits $rc"
[ "$err" = "error 481 (SYS_ERR_VLAN_NOT_MEMBER): port ge1 is not a member of VLAN 20" ] || fail "message: $err"
set +e
err=$(ctl configure port ge1 mode sideways 2>&1)
rc=$?
set -e
[ "$rc" -eq 2 ] && [[ "$err" == *'"sideways"'* ]] && [[ "$err" == *"usage: configure port"* ]] || fail "usage error: $rc $err"
ok "errors: status name and sentence, usage"

# ---- -c FILE and -c -: line by line, stopping at the first refusal with FILE:LINE
printf '%s\n' '# applied by -c' 'conf lldp reinit-delay 3   # a prefix and a comment' \
    'configure port ge1 vlan-names 20' 'configure lldp reinit-delay 9' >"$work/cmds.conf"
set +e
err=$(ctl -c "$work/cmds.conf" 2>&1)
rc=$?
set -e
[ "$rc" -eq 1 ] && [ "$err" = "$work/cmds.conf:3: error 481 (SYS_ERR_VLAN_NOT_MEMBER): port ge1 is not a member of VLAN 20" ] ||
    fail "-c FILE: exit $rc, $err"
ctl show running-config | grep -q '^configure lldp reinit-delay 3$' || fail "-c FILE did not apply line 2 alone"
echo 'sh nei ge1' | ctl -c - | grep -q '^ge1 ' || fail "-c - did not run show neighbors"
ok "-c FILE and -c - stop at the first refusal with FILE:LINE"

# ---- configure system: the peer sees the name at once
ctl configure system name "cli sw override"
peer_sees_name() { peer -f json show neighbors ports p0 | jq -e --arg n "$1" '[.. | objects | select(has($n))] | length > 0' >/dev/null; }
wait_for 100 peer_sees_name "cli sw override" || fail "lldpd does not see the system name: $(peer show neighbors ports p0)"
ok "configure system name reaches the peer"

# ---- running configuration, read back by --config
ctl configure lldp hold-multiplier 5 reinit-delay 3
ctl configure med inventory asset-id "rack 4"
ctl show running-config >"$work/running.conf"
grep -q '^configure lldp tx-interval 1$' "$work/running.conf" || fail "running-config: $(cat "$work/running.conf")"
spawn "$ns_copy" "$work/copy.pid" "$work/copy.log" "$daemon_bin" --foreground --socket "$work/copy.sock" \
    --interface c0:ge1 --config "$work/running.conf"
wait_for 50 test -S "$work/copy.sock" || fail "l2g-lldpd did not start from the running configuration"
"$ctl_bin" --socket "$work/copy.sock" show running-config >"$work/copy.conf"
diff -u "$work/running.conf" "$work/copy.conf" || fail "the copy runs another configuration"
grep -qx 'configure system name "cli sw override"' "$work/running.conf" || fail "no system line: $(cat "$work/running.conf")"
copy_name=$(ip netns exec "$ns_copy" tshark -i c1 -f "ether proto 0x88cc" -c 1 -a duration:8 -T fields \
    -e lldp.tlv.system.name 2>/dev/null | head -1)
[ "$copy_name" = "cli sw override" ] || fail "the copy started from the file sends system name '$copy_name'"
ok "show running-config is read back by --config"

# ---- configure system name default: the host's name again
ctl configure system name default
wait_for 100 peer_sees_name "$(hostname)" || fail "the host name is not back at lldpd: $(peer show neighbors ports p0)"
ctl show running-config | grep -q '^configure system' && fail "cleared override still in running-config"
ok "configure system name default gives the host name again"

# ---- update: an LLDPDU now, with nothing of the configuration changed
ctl configure lldp tx-interval 3600 tx-delay 0
tx_count() { ctl -f json show statistics ge1 | jq -e '.statistics.ports.ge1.tx_frames_total'; }
sleep 1   # the LLDPDU for the change above is out; the next periodic one is an hour away
before=$(tx_count) && sleep 1 && [ "$(tx_count)" = "$before" ] || fail "ge1 sends without update"
record=$(ctl show running-config)
sent_more() { [ "$(tx_count)" -gt "$1" ]; }
ctl update
wait_for 30 sent_more "$before" || fail "update sent nothing on ge1"
ctl update ge1
wait_for 30 sent_more "$((before + 1))" || fail "update ge1 sent nothing"
[ "$(ctl show running-config)" = "$record" ] || fail "update changed the configuration"
ctl configure lldp tx-interval 1 tx-delay 2 2>/dev/null
ok "update sends an LLDPDU now on the ports, changing no configuration"

# ---- watch: lldpd renames itself, then stops and says so with a shutdown LLDPDU
peer configure system hostname cli-peer-renamed >/dev/null
changed() { jq -e -s 'map(select(.event == "changed" and .neighbor.sys_name == "cli-peer-renamed")) | length > 0' "$work/watch.out" >/dev/null; }
wait_for 100 changed || fail "watch did not report the neighbor changing: $(cat "$work/watch.out")"
stop_pid "$lldpd_pid"
left() { jq -e -s 'map(select(.event == "left" and .port == "ge1")) | length > 0' "$work/watch.out" >/dev/null; }
wait_for 100 left || fail "watch did not report the neighbor leaving: $(cat "$work/watch.out")"
kill -INT "$watch_pid"
set +e
wait "$watch_pid"
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "watch ended with $rc: $(cat "$work/watch.log")"
jq -e -s 'map(select(.event == "appeared" and .port == "ge1" and .neighbor.sys_name == "cli-peer")) | length > 0' \
    "$work/watch.out" >/dev/null || fail "watch did not report cli-peer appearing: $(cat "$work/watch.out")"
ok "watch reports the neighbor appearing, changing and leaving"

# ---- watch whose daemon stops
"$ctl_bin" --socket "$work/copy.sock" watch >"$work/watch2.out" 2>"$work/watch2.log" &
watch2_pid=$!
pids+=("$watch2_pid")
wait_for 50 grep -q Watching "$work/watch2.out" || fail "the second watch did not start"
stop_pid "$(cat "$work/copy.pid")"
set +e
wait "$watch2_pid"
rc=$?
set -e
[ "$rc" -eq 3 ] && [ "$(cat "$work/watch2.log")" = "l2g-lldpctl: daemon stopped" ] ||
    fail "watch of a stopped daemon: exit $rc, $(cat "$work/watch2.log")"
ok "watch says when the daemon stopped"
echo "CLI namespace test: ok"
