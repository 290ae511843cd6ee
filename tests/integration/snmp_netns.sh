#!/usr/bin/env bash
# The LLDP MIBs end to end, in network namespaces this script creates and removes (also when it
# fails); SNMP goes only to 127.0.0.1 inside the switch's namespace, no frame touches the
# machine's own interfaces, and only processes started here are stopped, by their PIDs.
#
#   sw    net-snmp's snmpd as AgentX master (own configuration, unix AgentX socket), snmptrapd as
#         its trap sink, l2g-lldpd --agentx on s0 ("ge1")      <-- veth -->   peer  Debian's lldpd on p0
#
# Checks, with net-snmp's tools and numeric OIDs only:
#   - every table read back (snmpwalk, and snmpbulkwalk giving the same) against the CLI's views
#     (l2g-lldpctl -f json) and against what lldpd sent: a plain host, then an LLDP-MED endpoint;
#   - port numbers are ifIndex values;
#   - writes with the read-write community reach the agent and its audit trail; the read-only
#     community is refused; an out-of-range value and a wrong type change nothing;
#   - rxOnly makes the switch send its shutdown LLDPDU (lldpd forgets it);
#   - a master that starts after the daemon, and one that restarts, is found;
#   - lldpd stopping (its shutdown LLDPDU) empties the remote rows at once;
#   - lldpRemTablesChange and the LLDP-MED topology change reach the trap receiver.
#
# Usage (root): tests/integration/snmp_netns.sh [BUILD_DIR]     (default: build)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-${L2G_BUILD:-$ROOT/build}}
ctl_bin=$BUILD/cli/l2g-lldpctl
daemon_bin=$BUILD/daemon/l2g-lldpd

source "$ROOT/scripts/lib/needs.sh"
need_root "the SNMP namespace test"
need_built "$ctl_bin" "$daemon_bin"
for tool in lldpd lldpcli jq snmpd snmptrapd snmpwalk snmpbulkwalk snmpget snmpset; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/packages.txt)" >&2; exit 1; }
done

tag=l2gs$$
ns_sw=$tag-sw
ns_peer=$tag-peer
work=$(mktemp -d /tmp/l2g-snmp.XXXXXX)
chmod 711 "$work"   # lldpcli drops to the _lldpd user before it connects to its socket
# No MIB files, no system configuration, no persistent files outside the work folder.
export MIBS= SNMPCONFPATH=$work SNMP_PERSISTENT_DIR=$work/persist

stop_tenths=30
log_tail_lines=25
source "$(dirname "$0")/../../scripts/lib/netns.sh"
spawn() { spawn_in "$@" || fail "${*:4} did not start"; }   # namespace, pid file, log, command...

for ns in "$ns_sw" "$ns_peer"; do
    netns_add "$ns" || fail "cannot create network namespace $ns"
done
ip -n "$ns_sw" link set lo up
ip link add s0 netns "$ns_sw" type veth peer name p0 netns "$ns_peer"
ip -n "$ns_sw" link set s0 up
ip -n "$ns_peer" link set p0 up
# The peer's two management addresses, on the interface it sends from.
ip -n "$ns_peer" addr add 192.0.2.7/24 dev p0
ip -n "$ns_peer" addr add 2001:db8::7/64 dev p0 nodad
peer_ifindex=$(ip -n "$ns_peer" -j link show p0 | jq -r '.[0].ifindex')
ifindex=$(ip -n "$ns_sw" -j link show s0 | jq -r '.[0].ifindex')

# ---- the master, its trap receiver, the daemon
cat >"$work/snmpd.conf" <<EOF
master agentx
agentXSocket $work/agentx.sock
agentaddress udp:127.0.0.1:1161
rwcommunity private 127.0.0.1
rocommunity public 127.0.0.1
trap2sink 127.0.0.1:1162 public
EOF
# The tools print every octet string on one line.
echo "hexOutputLength 0" >"$work/snmp.conf"
cat >"$work/snmptrapd.conf" <<EOF
disableAuthorization yes
EOF
spawn "$ns_sw" "$work/trapd.pid" "$work/trapd.log" snmptrapd -f -On -Lf "$work/traps.txt" -C -c "$work/snmptrapd.conf" \
    udp:127.0.0.1:1162
start_snmpd() {
    spawn "$ns_sw" "$work/snmpd.pid" "$work/snmpd.log" snmpd -f -Lo -C -c "$work/snmpd.conf"
    snmpd_pid=$(cat "$work/snmpd.pid")
}

cat >"$work/sw.conf" <<'EOF'
configure lldp tx-interval 1
configure port ge1 mode rxtx tlvs all pvid-tlv on
configure lldp on
EOF
spawn "$ns_sw" "$work/sw.pid" "$work/sw.log" "$daemon_bin" --foreground --socket "$work/sw.sock" \
    --interface s0:ge1 --config "$work/sw.conf" --agentx "$work/agentx.sock"
wait_for 50 test -S "$work/sw.sock" || fail "l2g-lldpd did not create its socket"
# The master starts after the daemon: the daemon logs that nobody answers and runs on.
wait_for 50 grep -q "Failed to connect to the agentx master" "$work/sw.log" || fail "no log line about the missing master"
start_snmpd
ctl() { "$ctl_bin" --socket "$work/sw.sock" "$@"; }

in_sw() { ip netns exec "$ns_sw" "$@"; }
L=.1.0.8802.1.1.2.1
MED=$L.5.4795.1
walk() { in_sw snmpwalk -v2c -c public -On -Cc 127.0.0.1:1161 "${1:-.1.0.8802.1.1.2}"; }
get1() { in_sw snmpget -v2c -c public -On -Oqv 127.0.0.1:1161 "$1"; }
# The value of the first instance under a column, "" when there is none.
first_of() { walk "$1" 2>/dev/null | sed -n "s|^$1\.[0-9.]* = ||p" | head -1; }
index_of() { walk "$1" 2>/dev/null | sed -n "s|^$1\.\([0-9.]*\) = .*|\1|p" | head -1; }
hexs() { tr -d ' \n:' | tr 'a-f' 'A-F'; }
# Hex-STRING: 00 11 ... or STRING: "x" as bare hex octets.
octets_hex() {
    local v=$1
    case $v in
    Hex-STRING:*) echo "${v#Hex-STRING: }" | hexs ;;
    STRING:*) v=${v#STRING: }; v=${v#\"}; v=${v%\"}; printf '%s' "$v" | od -An -tx1 | hexs ;;
    '""') echo "" ;;
    *) echo "?$v" ;;
    esac
}
strval() { local v=${1#STRING: }; v=${v#\"}; echo "${v%\"}"; }

wait_for 100 in_sw sh -c "snmpget -v2c -c public -On 127.0.0.1:1161 $L.1.1.0 | grep -q 'INTEGER: 1'" ||
    fail "the subagent does not answer through snmpd: $(get1 $L.1.1.0 2>&1)"
ok "subagent registered with the master that started after it"

# ---- notifications on for the port (their default is off)
in_sw snmpset -v2c -c private 127.0.0.1:1161 $L.1.6.1.3.$ifindex i 1 $L.1.5.0 i 5 $MED.1.2.1.3.$ifindex i 1 >/dev/null ||
    fail "cannot enable the port's notifications"

# ---- Debian's lldpd as a plain host
start_lldpd() {   # extra lldpd options...
    spawn "$ns_peer" "$work/lldpd.pid" "$work/lldpd.log" lldpd -d "$@" -I p0 -S "snmp test peer" \
        -u "$work/lldpd.sock" -p "$work/lldpd.pidfile" -O /dev/null
    lldpd_pid=$(cat "$work/lldpd.pid")
    wait_for 100 peer show configuration || fail "lldpd did not answer"
    for child in $(pgrep -P "$lldpd_pid" || true); do pids+=("$child"); done
    peer configure lldp tx-interval 1 >/dev/null
    peer configure system hostname snmp-peer >/dev/null
    peer configure system ip management pattern 192.0.2.7,2001:db8::7 >/dev/null
}
peer() { ip netns exec "$ns_peer" lldpcli -u "$work/lldpd.sock" "$@"; }
stop_lldpd() { stop_pid "$lldpd_pid"; }
start_lldpd
# The CLI's neighbor view shows one of the stored management addresses.
have_neighbor() { ctl -f json show neighbors | jq -e '.neighbors.ge1.sys_name == "snmp-peer" and
    (.neighbors.ge1.mgmt_addr_str == "192.0.2.7" or .neighbors.ge1.mgmt_addr_str == "2001:db8::7")' >/dev/null; }
wait_for 150 have_neighbor || fail "no neighbor snmp-peer on ge1: $(ctl show neighbors)"
wait_for 30 sh -c "MIBS= ip netns exec $ns_sw snmpwalk -v2c -c public -On 127.0.0.1:1161 $L.4.1.1.9 | grep -q snmp-peer" ||
    fail "no remote row: $(walk $L.4.1)"

# ---- every table, read back and compared
walk >"$work/walk.txt"
in_sw snmpbulkwalk -v2c -c public -On -Cc 127.0.0.1:1161 .1.0.8802.1.1.2 >"$work/bulk.txt"
grep -vE "^$L\.(2\.|4\.1\.1\.4\.)" "$work/walk.txt" | grep -v Counter >"$work/w1"
grep -vE "^$L\.(2\.|4\.1\.1\.4\.)" "$work/bulk.txt" | grep -v Counter >"$work/w2"
diff "$work/w1" "$work/w2" >/dev/null || fail "snmpbulkwalk differs from snmpwalk: $(diff "$work/w1" "$work/w2" | head)"
[ "$(wc -l <"$work/walk.txt")" -gt 60 ] || fail "short walk: $(cat "$work/walk.txt")"
ok "walk and bulk walk: $(wc -l <"$work/walk.txt") values"

ctl -f json show neighbors >"$work/nb.json"
ctl -f json show local ge1 >"$work/local.json"
ctl -f json show statistics >"$work/stats.json"
ctl -f json show port ge1 >"$work/port.json"
nb() { jq -r ".neighbors.ge1.$1" "$work/nb.json"; }
lo() { jq -r ".local.ge1.$1" "$work/local.json"; }

rem=$(index_of $L.4.1.1.9)
[[ $rem =~ ^[0-9]+\.$ifindex\.1$ ]] || fail "remote index $rem: time mark, ifIndex $ifindex, 1 expected"
wv() { sed -n "s|^$1 = ||p" "$work/walk.txt"; }   # a value of the walk
check() {   # what, got, want
    [ "$2" = "$3" ] || fail "$1: SNMP has '$2', expected '$3'"
}
# lldpRemTable against the CLI's neighbor view and what lldpd says it sent.
peer_mac=$(peer -f json show chassis | jq -r '.. | objects | select(has("id")) | .id | select(.type == "mac") | .value' | head -1)
check lldpRemChassisIdSubtype "$(wv $L.4.1.1.4.$rem)" "INTEGER: $(nb chassis_subtype)"
check lldpRemChassisId "$(octets_hex "$(wv $L.4.1.1.5.$rem)")" "$(echo "$peer_mac" | hexs)"
check lldpRemPortIdSubtype "$(wv $L.4.1.1.6.$rem)" "INTEGER: $(nb port_subtype)"
want_port=$(nb port_id_str)
if [ "$(nb port_subtype)" = 3 ]; then want_port=$(echo "$want_port" | hexs); else want_port=$(printf '%s' "$want_port" | od -An -tx1 | hexs); fi
check lldpRemPortId "$(octets_hex "$(wv $L.4.1.1.7.$rem)")" "$want_port"
check lldpRemPortDesc "$(strval "$(wv $L.4.1.1.8.$rem)")" "$(nb port_desc)"
check lldpRemSysName "$(strval "$(wv $L.4.1.1.9.$rem)")" "snmp-peer"
check lldpRemSysDesc "$(strval "$(wv $L.4.1.1.10.$rem)")" "snmp test peer"
capbits() {   # a capability map as the MIB's one BITS octet, in hex
    local m=$1 o=0 i
    for i in 0 1 2 3 4 5 6 7; do (((m >> i) & 1)) && o=$((o | (0x80 >> i))); done
    printf '%02X' "$o"
}
check lldpRemSysCapSupported "$(octets_hex "$(wv $L.4.1.1.11.$rem)")" "$(capbits "$(nb sys_capa)")"
check lldpRemSysCapEnabled "$(octets_hex "$(wv $L.4.1.1.12.$rem)")" "$(capbits "$(nb enabled_capa)")"
# lldpRemManAddrTable: both addresses lldpd sent, indexed by family and length-prefixed octets
# (IPv4 first), each on the peer's p0 by ifIndex.
v4=1.4.192.0.2.7
v6=2.16.32.1.13.184.0.0.0.0.0.0.0.0.0.0.0.7
check "lldpRemManAddrTable rows" "$(sed -n "s|^$L.4.2.1.3.$rem.\([0-9.]*\) = .*|\1|p" "$work/walk.txt" | tr '\n' ' ')" "$v4 $v6 "
for a in $v4 $v6; do
    check "lldpRemManAddrIfSubtype $a" "$(wv $L.4.2.1.3.$rem.$a)" "INTEGER: 2"
    check "lldpRemManAddrIfId $a" "$(wv $L.4.2.1.4.$rem.$a)" "INTEGER: $peer_ifindex"
done
# The one the CLI shows agrees with its row.
case $(nb mgmt_addr_str) in 192.0.2.7) a=$v4 ;; *) a=$v6 ;; esac
check "lldpRemManAddrIfId as the CLI" "$(wv $L.4.2.1.4.$rem.$a)" "INTEGER: $(nb mgmt_if_number)"
# The IEEE 802.3 and 802.1 remote tables, where the neighbor sent the TLV.
if [ "$(nb mac_phy_valid)" = 1 ]; then
    check lldpXdot3RemPortAutoNegSupported "$(wv $L.5.4623.1.3.1.1.1.$rem)" "INTEGER: $((2 - $(nb autoneg_support)))"
    check lldpXdot3RemPortAutoNegEnabled "$(wv $L.5.4623.1.3.1.1.2.$rem)" "INTEGER: $((2 - $(nb autoneg_enabled)))"
fi
[ "$(nb max_frame_valid)" = 1 ] && check lldpXdot3RemMaxFrameSize "$(wv $L.5.4623.1.3.4.1.1.$rem)" "INTEGER: $(nb max_frame_size)"
[ "$(nb pvid_valid)" = 1 ] && check lldpXdot1RemPortVlanId "$(wv $L.5.32962.1.3.1.1.1.$rem)" "INTEGER: $(nb pvid)"
ok "lldpRemTable and lldpRemManAddrTable match the CLI and lldpd"

# Local data against the CLI's local view.
check lldpLocChassisIdSubtype "$(wv $L.3.1.0)" "INTEGER: $(lo chassis_subtype)"
check lldpLocChassisId "$(octets_hex "$(wv $L.3.2.0)")" "$(lo chassis_id_str | hexs)"
check lldpLocSysName "$(strval "$(wv $L.3.3.0)")" "$(lo sys_name)"
check lldpLocSysDesc "$(strval "$(wv $L.3.4.0)")" "$(lo sys_desc)"
check lldpLocPortIdSubtype "$(wv $L.3.7.1.2.$ifindex)" "INTEGER: $(lo port_subtype)"
check lldpLocPortId "$(strval "$(wv $L.3.7.1.3.$ifindex)")" "ge1"
check lldpLocPortDesc "$(strval "$(wv $L.3.7.1.4.$ifindex)")" "$(lo port_desc)"
check lldpXdot3LocMaxFrameSize "$(wv $L.5.4623.1.2.4.1.1.$ifindex)" "INTEGER: $(lo max_frame_size)"
check lldpXdot1LocPortVlanId "$(wv $L.5.32962.1.2.1.1.1.$ifindex)" "INTEGER: $(lo pvid)"
check lldpPortConfigAdminStatus "$(wv $L.1.6.1.2.$ifindex)" "INTEGER: 3"
check lldpPortConfigTLVsTxEnable "$(octets_hex "$(wv $L.1.6.1.4.$ifindex)")" "F0"
check lldpMessageTxInterval "$(wv $L.1.1.0)" "INTEGER: 1"
# The lldpLocPortTable has exactly the ports the daemon serves (no trunk slot without a bond).
check "lldpLocPortTable rows" "$(grep -c "^$L.3.7.1.3\." "$work/walk.txt")" 1
# Statistics against the CLI's (the counters only grow between the two reads).
st() { jq -r ".statistics.$1" "$work/stats.json"; }
cnt() { sed -n "s|^$1 = [A-Za-z0-9]*: ||p" "$work/walk.txt"; }
for pair in 2.6.1.2:tx_frames_total 2.7.1.4:rx_frames_total 2.7.1.2:rx_frames_discarded 2.7.1.3:rx_frames_errors \
    2.7.1.5:rx_tlvs_discarded 2.7.1.6:rx_tlvs_unrecognized 2.7.1.7:rx_ageouts; do
    col=${pair%%:*} key=${pair#*:}
    want=$(jq -r ".statistics.ports.ge1.$key // .statistics.port.ge1.$key // .ports.ge1.$key // empty" "$work/stats.json")
    got=$(cnt "$L.$col.$ifindex")
    [ -n "$want" ] && [ -n "$got" ] || fail "counter $key: SNMP '$got', CLI '$want' ($(head -c 300 "$work/stats.json"))"
    [ "$got" -le "$want" ] || fail "counter $key: SNMP $got is above the CLI's later $want"
done
[ "$(cnt $L.2.7.1.4.$ifindex)" -gt 0 ] || fail "no frame counted"
ok "local data, port configuration and statistics match the CLI"

# ---- writes
set_rw() { in_sw snmpset -v2c -c private 127.0.0.1:1161 "$@" 2>&1; }
set_ro() { in_sw snmpset -v2c -c public 127.0.0.1:1161 "$@" 2>&1; }
out=$(set_rw $L.1.1.0 i 2) || fail "rw set refused: $out"
check "lldpMessageTxInterval after set" "$(get1 $L.1.1.0)" 2
ctl -f json show config | jq -e '.config.lldp_tx_interval == 2 or .lldp_tx_interval == 2' >/dev/null ||
    fail "the CLI does not see the new interval: $(ctl -f json show config | head -c 400)"
grep -q 'audit: SNMP.* command SKI_LLDP_TX_INTERVAL_SET (0x5004) result 0' "$work/sw.log" ||
    fail "the SNMP write is not in the audit trail"
out=$(set_ro $L.1.1.0 i 7) && fail "the read-only community could write: $out"
echo "$out" | grep -Eq 'noAccess|notWritable|authorizationError' || fail "ro refusal: $out"
out=$(set_rw $L.1.1.0 i 40000) && fail "an out-of-range interval was taken: $out"
echo "$out" | grep -q wrongValue || fail "out of range: $out"
out=$(set_rw $L.1.1.0 s 5) && fail "a string interval was taken: $out"
echo "$out" | grep -q wrongType || fail "wrong type: $out"
out=$(set_rw $L.1.6.1.2.999999 i 1) && fail "a port that does not exist was written: $out"
echo "$out" | grep -Eq 'noCreation|noSuchName|notWritable' || fail "no such port: $out"
check "lldpMessageTxInterval after refusals" "$(get1 $L.1.1.0)" 2
ok "writes: rw taken and audited, ro refused, out of range, wrong type and no port change nothing"

# rxOnly: the switch sends its shutdown LLDPDU and lldpd forgets it.
peer_has_us() { peer -f json show neighbors | jq -e '[.. | objects | select(has("ge1"))] | length > 0' >/dev/null 2>&1 ||
    peer show neighbors | grep -q 'PortID: *local ge1\|ge1'; }
wait_for 50 peer_has_us || fail "lldpd does not see the switch"
out=$(set_rw $L.1.6.1.2.$ifindex i 2) || fail "rxOnly refused: $out"
ctl -f json show port ge1 | jq -e '.ports.ge1.mode == "rx"' >/dev/null || fail "port mode not rx: $(ctl show port ge1)"
wait_for 30 sh -c "! ip netns exec $ns_peer lldpcli -u $work/lldpd.sock show neighbors | grep -q ge1" ||
    fail "lldpd still shows the switch after rxOnly"
out=$(set_rw $L.1.6.1.2.$ifindex i 3 $L.1.6.1.4.$ifindex x 40) || fail "txAndRx refused: $out"
ctl -f json show port ge1 | jq -e '.ports.ge1.mode == "rxtx" and .ports.ge1.tlv_sel.sys_name == 1 and .ports.ge1.tlv_sel.sys_desc == 0' >/dev/null ||
    fail "port mode or TLVs: $(ctl -f json show port ge1)"
ok "lldpPortConfigAdminStatus rxOnly sends the shutdown LLDPDU; TLVsTxEnable reaches the port"

# The IEEE 802.3 and LLDP-MED TLV selections, through the CLI's port commands. The bits no
# selection holds (power via MDI; LLDP-MED capabilities) are written back as read.
D3=$L.5.4623.1.1.1.1.1.$ifindex
MT=$MED.1.2.1.2.$ifindex
get_hex() { octets_hex "$(in_sw snmpget -v2c -c public -On 127.0.0.1:1161 "$1" | sed 's/^[^=]*= //')"; }
d3=$(get_hex $D3) mt=$(get_hex $MT)
[[ $d3 =~ ^[0-9A-F]{2}$ && $mt =~ ^[0-9A-F]{2}$ ]] || fail "TLV selections read as '$d3' and '$mt'"
d3=$((16#$d3)) mt=$((16#$mt))
d3_new=$(printf '%02X' $(((d3 & 0x40) | 0x90)))   # MAC/PHY and maximum frame size, no aggregation
mt_new=$(printf '%02X' $(((mt & 0x80) | 0x44)))   # network policy and inventory only
out=$(set_ro $D3 x "$d3_new") && fail "the read-only community could write lldpXdot3PortConfigTLVsTxEnable: $out"
out=$(set_ro $MT x "$mt_new") && fail "the read-only community could write lldpXMedPortConfigTLVsTxEnable: $out"
ctl -f json show port ge1 | jq -e '.ports.ge1.tlv_sel.link_agg == 1' >/dev/null || fail "a read-only write changed the port"
out=$(set_rw $D3 x 08) && fail "an unknown IEEE 802.3 bit was taken: $out"
echo "$out" | grep -q wrongValue || fail "unknown IEEE 802.3 bit: $out"
out=$(set_rw $MT i 68) && fail "an integer LLDP-MED selection was taken: $out"
echo "$out" | grep -q wrongType || fail "LLDP-MED selection of the wrong type: $out"
out=$(set_rw $D3 x "$d3_new" $MT x "$mt_new") || fail "rw TLV selections refused: $out"
ctl -f json show port ge1 | jq -e '.ports.ge1.tlv_sel | .mac_phy == 1 and .link_agg == 0 and .max_frame_size == 1 and .sys_name == 1' >/dev/null ||
    fail "IEEE 802.3 selection: $(ctl -f json show port ge1 | jq -c '.ports.ge1.tlv_sel')"
ctl -f json show port ge1 | jq -e '.ports.ge1.med_tlv_sel | .network_policy == 1 and .location == 0 and .ext_power == 0 and .inventory == 1' >/dev/null ||
    fail "LLDP-MED selection: $(ctl -f json show port ge1 | jq -c '.ports.ge1.med_tlv_sel')"
check "lldpXdot3PortConfigTLVsTxEnable read back" "$(get_hex $D3)" "$d3_new"
check "lldpXMedPortConfigTLVsTxEnable read back" "$(get_hex $MT)" "$mt_new"
for code in SKI_LLDP_PORT_TLV_SEL_SET SKI_LLDP_PORT_MED_TLV_SEL_SET; do
    grep -q "audit: SNMP.* command $code (.*) result 0" "$work/sw.log" || fail "no audit line for $code"
done
# Back to every TLV for the LLDP-MED part below.
out=$(set_rw $D3 x "$(printf '%02X' $(((d3 & 0x40) | 0xB0)))" $MT x "$(printf '%02X' $(((mt & 0x80) | 0x74)))") ||
    fail "restoring the TLV selections: $out"
ok "IEEE 802.3 and LLDP-MED TLV selections: rw taken and audited, ro, wrong type and unknown bit refused"

# ---- the master restarts
stop_pid "$snmpd_pid"
start_snmpd
wait_for 150 sh -c "MIBS= ip netns exec $ns_sw snmpget -v2c -c public -On 127.0.0.1:1161 $L.4.1.1.9.$rem | grep -q snmp-peer" ||
    fail "the subagent did not come back after the master restarted: $(get1 $L.4.1.1.9.$rem 2>&1)"
grep -q "reconnecting in 2" "$work/sw.log" || fail "the subagent does not look for the master every 2 s: $(grep reconnecting "$work/sw.log")"
ok "master restart survived"

# ---- lldpd stops: its shutdown LLDPDU empties the rows at once
stop_lldpd
wait_for 10 sh -c "! MIBS= ip netns exec $ns_sw snmpwalk -v2c -c public -On 127.0.0.1:1161 $L.4.1.1.9 | grep -q snmp-peer" ||
    fail "remote rows still there 1 s after the shutdown LLDPDU: $(walk $L.4.1.1.9)"
[ -z "$(walk $L.4.2 2>/dev/null | grep "^$L.4.2.1")" ] || fail "management address rows left"
ok "shutdown LLDPDU empties the remote rows"

# ---- Debian's lldpd as an LLDP-MED endpoint
start_lldpd -M 3
peer configure med policy application voice tagged vlan 100 priority voice dscp 46 >/dev/null
peer configure ports p0 med location address country DE city Berlin street Alexanderplatz number 1 >/dev/null
peer configure med power pd source pse priority high value 5000 >/dev/null
peer configure inventory serial-number SN-0001 >/dev/null || fail "lldpd does not take an inventory serial number"
have_med() { ctl -f json show neighbors | jq -e '.neighbors.ge1.med.device_type == 3 and (.neighbors.ge1.med.civic_valid == 1)' >/dev/null; }
wait_for 150 have_med || fail "no LLDP-MED neighbor: $(ctl -f json show neighbors | head -c 600)"
sleep 1.5
walk >"$work/walk2.txt"
ctl -f json show neighbors >"$work/nb.json"
md() { jq -r ".neighbors.ge1.med.$1" "$work/nb.json"; }
wv() { sed -n "s|^$1 = ||p" "$work/walk2.txt"; }
rem=$(sed -n "s|^$MED.3.1.1.3.\([0-9.]*\) = .*|\1|p" "$work/walk2.txt" | head -1)
[ -n "$rem" ] || fail "no lldpXMedRemCapabilitiesTable row: $(grep "$MED.3" "$work/walk2.txt")"
check lldpXMedRemDeviceClass "$(wv $MED.3.1.1.3.$rem)" "INTEGER: $(md device_type)"
medbits() { local m=$1 o=0 i; for i in 0 1 2 3 4 5; do (((m >> i) & 1)) && o=$((o | (0x80 >> i))); done; printf '%02X' "$o"; }
check lldpXMedRemCapSupported "$(octets_hex "$(wv $MED.3.1.1.1.$rem)")" "$(medbits "$(md capa)")"
# The voice policy: application type voice(1) is BITS octet 0x40 in the index.
pol=$rem.1.64
check lldpXMedRemMediaPolicyVlanID "$(wv $MED.3.2.1.2.$pol)" "INTEGER: 100"
check lldpXMedRemMediaPolicyPriority "$(wv $MED.3.2.1.3.$pol)" "INTEGER: $(md 'policy[0].priority')"
check lldpXMedRemMediaPolicyDscp "$(wv $MED.3.2.1.4.$pol)" "INTEGER: 46"
check lldpXMedRemMediaPolicyTagged "$(wv $MED.3.2.1.6.$pol)" "INTEGER: 1"
civic=$(md civic_str | hexs)
check lldpXMedRemLocationInfo "$(octets_hex "$(wv $MED.3.4.1.2.$rem.3)")" "$civic"
check lldpXMedRemXPoEDeviceType "$(wv $MED.3.5.1.1.$rem)" "INTEGER: 3"
check lldpXMedRemXPoEPDPowerReq "$(wv $MED.3.7.1.1.$rem)" "Gauge32: $(md power_value)"
check lldpXMedRemXPoEPDPowerPriority "$(wv $MED.3.7.1.3.$rem)" "INTEGER: $(($(md power_priority) + 1))"
# The CLI keys the inventory strings by name; the serial number must be there.
serial=$(jq -er '.neighbors.ge1.med.inventory["serial-number"]' "$work/nb.json") ||
    fail "no serial number in the CLI's inventory: $(jq -c '.neighbors.ge1.med.inventory' "$work/nb.json")"
check "CLI serial number" "$serial" "SN-0001"
check lldpXMedRemSerialNum "$(strval "$(wv $MED.3.3.1.4.$rem)")" "$serial"
ok "LLDP-MED remote tables match the CLI and lldpd (class $(md device_type), policy, civic location, PD power)"

# ---- notifications
wait_for 100 grep -q '1.0.8802.1.1.2.1.5.4795.0.1' "$work/traps.txt" ||
    fail "no LLDP-MED topology change notification: $(cat "$work/traps.txt")"
wait_for 100 grep -q '1.0.8802.1.1.2.0.0.1' "$work/traps.txt" ||
    fail "no lldpRemTablesChange: $(cat "$work/traps.txt")"
grep -q "$L.2.2.0" "$work/traps.txt" || fail "lldpRemTablesChange without lldpStatsRemTablesInserts"
ok "lldpRemTablesChange and the LLDP-MED topology change reached snmptrapd"
echo "PASS"
