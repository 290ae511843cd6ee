#!/usr/bin/env bash
# l2g-lldpd against two more LLDP agents from Debian, ladvd and lldpad, in network namespaces
# this script creates and removes (also when it fails). No frame touches the machine's own
# interfaces, only processes started here are stopped (by their PIDs), and neither peer touches
# the machine's files: each runs in a mount namespace of its own with a private /run (ladvd's
# fixed pid file, socket and chroot directory; lldpad's pid file), lldpad also with a private
# /dev/shm and System V IPC (its state record), its configuration file (-f) in the work directory
# and its client socket (abstract, so per network namespace) in its own network namespace. Each
# peer also gets a host name namespace, so it announces a name of its own.
#
#   sw  l2g-lldpd  s0 "ge1"  <-- veth -->  p0  ladvd   (namespace la)
#                  s1 "ge2"  <-- veth -->  q0  lldpad  (namespace lp)
#
# Checks, for each peer:
#   - the peer's own client (ladvdc, lldptool) shows us with our chassis ID, port ID, TTL,
#     system name and description, capabilities, management address, and the IEEE 802.1,
#     802.3 and LLDP-MED TLVs it decodes;
#   - `l2g-lldpctl -f json show neighbors --detail` holds what the peer sent, field by field
#     against tshark's dissection of a capture on our end of the link;
#   - a shutdown LLDPDU of the peer (lldpad: adminStatus disabled) removes the neighbor at once;
#     ladvd sends none when it stops, so we keep it until its time to live runs out;
#   - our mode disabled makes both peers forget us at once (long before our TTL would).
#
# Usage (root): tests/integration/interop_netns.sh [BUILD_DIR]     (default: build)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-${L2G_BUILD:-$ROOT/build}}
ctl_bin=$BUILD/cli/l2g-lldpctl
daemon_bin=$BUILD/daemon/l2g-lldpd

source "$ROOT/scripts/lib/needs.sh"
need_root "the interoperability test"
need_built "$ctl_bin" "$daemon_bin"
missing=()
for tool in ladvd ladvdc lldpad lldptool tshark jq unshare nsenter; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    # scripts/packages.txt installs them: CI must not pass without them.
    if [ "${CI:-}" = true ]; then
        echo "FAIL: not installed: ${missing[*]} (scripts/packages.txt)" >&2
        exit 1
    fi
    echo "SKIP: not installed: ${missing[*]} (scripts/packages.txt lists them)"
    exit 0
fi

tag=l2gi$$
ns_sw=$tag-sw
ns_la=$tag-la
ns_lp=$tag-lp
work=$(mktemp -d /tmp/l2g-interop.XXXXXX)
log_tail_lines=20
source "$ROOT/scripts/lib/netns.sh"

for ns in "$ns_sw" "$ns_la" "$ns_lp"; do
    netns_add "$ns" || fail "cannot create network namespace $ns"
    ip -n "$ns" link set lo up
done
ip link add s0 netns "$ns_sw" type veth peer name p0 netns "$ns_la"
ip link add s1 netns "$ns_sw" type veth peer name q0 netns "$ns_lp"
ip -n "$ns_sw" link set s0 up
ip -n "$ns_sw" link set s1 up
ip -n "$ns_la" link set p0 up
ip -n "$ns_lp" link set q0 up
ip -n "$ns_sw" addr add 192.0.2.1/24 dev s0
ip -n "$ns_la" addr add 192.0.2.2/24 dev p0
ip -n "$ns_lp" addr add 198.51.100.2/24 dev q0
mac_of() { ip -n "$1" -j link show "$2" | jq -r '.[0].address'; }
sw_mac=$(mac_of "$ns_sw" s0)   # the switch's chassis ID: its first port's address
la_mac=$(mac_of "$ns_la" p0)
lp_mac=$(mac_of "$ns_lp" q0)

# Starts a command in a namespace and records its PID (the command itself, through exec). Its
# output goes through a pipe: ladvd's worker may not grow files (a file size limit of 0).
spawn() {   # namespace, pid file, log, command...
    local ns=$1 pidfile=$2 log=$3
    shift 3
    ip netns exec "$ns" sh -c 'echo $$ >"$0"; exec "$@"' "$pidfile" "$@" </dev/null 2>&1 | cat >"$log" &
    wait_for 50 test -s "$pidfile" || fail "$* did not start"
    pids+=("$(cat "$pidfile")")
}

# ---- our switch: a 1 s interval and a time to live of 10 s
cat >"$work/sw.conf" <<'EOF'
configure lldp tx-interval 1 hold-multiplier 10
configure port ge1,ge2 mode rxtx tlvs all pvid-tlv on
configure med policy 0 application voice vlan 100 priority 5 dscp 46 tagged
configure port ge2 med on med-tlvs network-policy,location med-policies 0 location civic US city Austin street "Congress Avenue" elin 5125550100
configure lldp on
EOF
printf '[system]\nname = "l2gsw"\ndescription = "l2g interop switch"\n' >"$work/sw.toml"
spawn "$ns_sw" "$work/sw.pid" "$work/sw.log" "$daemon_bin" --foreground --socket "$work/sw.sock" \
    --interface s0:ge1 --interface s1:ge2 --config "$work/sw.conf" --platform "$work/sw.toml"
wait_for 50 test -S "$work/sw.sock" || fail "l2g-lldpd did not create its socket"
ctl() { "$ctl_bin" --socket "$work/sw.sock" "$@"; }

# ---- captures on our end of each link, for as long as the peers start and settle (bounded)
for i in s0 s1; do
    spawn "$ns_sw" "$work/cap-$i.pid" "$work/cap-$i.log" tshark -q -i "$i" -f "ether proto 0x88cc" \
        -a duration:40 -w "$work/$i.pcapng"
done
wait_for 50 grep -q "Capturing on 's0'" "$work/cap-s0.log" || fail "tshark does not capture on s0"
wait_for 50 grep -q "Capturing on 's1'" "$work/cap-s1.log" || fail "tshark does not capture on s1"

# ---- the peers, each in a mount, IPC and host name namespace of its own
# ladvd: LLDP only (-L), receiving (-a), on the veth (-t: it counts veth among tun/tap).
spawn "$ns_la" "$work/la.pid" "$work/la.log" unshare --mount --uts --propagation private sh -c \
    'mount -t tmpfs -o mode=755 tmpfs /run && mkdir -p /run/ladvd && hostname ladvd-peer && exec ladvd -f -t -a -L p0'
la_pid=$(cat "$work/la.pid")
la_ctl() { nsenter -t "$la_pid" -m -n ladvdc "$@"; }
la_worker() { pgrep -P "$la_pid" >/dev/null; }
wait_for 50 la_worker || fail "ladvd did not start its worker"
for child in $(pgrep -P "$la_pid" || true); do pids+=("$child"); done

spawn "$ns_lp" "$work/lp.pid" "$work/lp.log" unshare --mount --ipc --uts --propagation private sh -c \
    'mount -t tmpfs -o mode=755 tmpfs /run && mount -t tmpfs tmpfs /dev/shm && hostname lldpad-peer && exec lldpad -f "$0"' \
    "$work/lldpad.conf"
lp() { ip netns exec "$ns_lp" lldptool "$@"; }
wait_for 100 lp -t -i q0 || fail "lldpad does not answer lldptool"
lp -L -i q0 adminStatus=rxtx >/dev/null
for t in portDesc sysName sysDesc sysCap mngAddr macPhyCfg linkAgg MTU medCap; do
    lp -T -i q0 -V "$t" enableTx=yes >/dev/null || fail "lldptool cannot enable $t"
done
lp -T -i q0 -V LLDP-MED devtype=class1 >/dev/null

# ---- 1. each peer sees us
la_sees() { la_ctl -b p0 | grep -qx "HOSTNAME_0='l2gsw'"; }
wait_for 150 la_sees || fail "ladvd does not see l2gsw: $(la_ctl -b 2>&1)"
la_ctl -b p0 >"$work/ladvdc.txt"
la_field() { sed -n "s/^$1_0='\(.*\)'\$/\1/p" "$work/ladvdc.txt"; }
[ "$(la_field PORTNAME)" = ge1 ] || fail "ladvd: port $(la_field PORTNAME)"
[ "$(la_field ADDR_INET4)" = 192.0.2.1 ] || fail "ladvd: management address $(la_field ADDR_INET4)"
[ "$(la_field CAPABILITIES)" = B ] || fail "ladvd: capabilities $(la_field CAPABILITIES)"
[ "$(la_field TTL)" = 10 ] || fail "ladvd: TTL $(la_field TTL)"
[ "$(la_field VLAN_ID)" = 1 ] || fail "ladvd: PVID $(la_field VLAN_ID)"
# What ladvd stored, as it hands it out (-d), decoded by tshark: the chassis ID and the rest.
la_ctl -d p0 >"$work/ladvd-stored.pcap"
IFS=$'\t' read -r st_chassis st_port st_ttl st_name st_desc <<<"$(tshark -r "$work/ladvd-stored.pcap" -c 1 -T fields \
    -e lldp.chassis.id.mac -e lldp.port.id -e lldp.time_to_live -e lldp.tlv.system.name -e lldp.tlv.system.desc 2>/dev/null)"
[ "$st_chassis" = "$sw_mac" ] && [ "$st_port" = ge1 ] && [ "$st_ttl" = 10 ] && [ "$st_name" = l2gsw ] &&
    [ "$st_desc" = "l2g interop switch" ] ||
    fail "ladvd stored: chassis $st_chassis port $st_port ttl $st_ttl name $st_name desc $st_desc"
ok "ladvd sees us: chassis $sw_mac, port ge1, TTL 10, l2gsw, bridge, 192.0.2.1, PVID 1"

lp_sees() { lp -t -n -i q0 | grep -A1 '^System Name TLV' | grep -qx $'\tl2gsw'; }
wait_for 150 lp_sees || fail "lldpad does not see l2gsw: $(lp -t -n -i q0 2>&1)"
# The IEEE TLVs and LLDP-MED as lldpad decodes them (our MED only once lldpad's came).
lp_has_med() { lp -t -n -i q0 | grep -q '^LLDP-MED Capabilities TLV'; }
wait_for 100 lp_has_med || fail "lldpad shows no LLDP-MED from us: $(lp -t -n -i q0)"
lp -t -n -i q0 >"$work/lldptool.txt"
# The value line after a TLV's heading.
lp_value() { awk -v h="$1" '$0 == h { getline; sub(/^\t/, ""); print; exit }' "$work/lldptool.txt"; }
[ "$(lp_value 'Chassis ID TLV')" = "MAC: $sw_mac" ] || fail "lldpad: chassis $(lp_value 'Chassis ID TLV')"
[ "$(lp_value 'Port ID TLV')" = "Local: ge2" ] || fail "lldpad: port $(lp_value 'Port ID TLV')"
[ "$(lp_value 'Time to Live TLV')" = 10 ] || fail "lldpad: TTL $(lp_value 'Time to Live TLV')"
[ "$(lp_value 'System Description TLV')" = "l2g interop switch" ] || fail "lldpad: description"
[ "$(lp_value 'System Capabilities TLV')" = "System capabilities:  Bridge" ] || fail "lldpad: capabilities"
grep -qx $'\tEnabled capabilities: Bridge' "$work/lldptool.txt" || fail "lldpad: enabled capabilities"
[ "$(lp_value 'Management Address TLV')" = "IPv4: 192.0.2.1" ] || fail "lldpad: management address"
[ "$(lp_value 'Port VLAN ID TLV')" = "PVID: 1" ] || fail "lldpad: PVID"
[ "$(lp_value 'Maximum Frame Size TLV')" = 1518 ] || fail "lldpad: max frame size"
lp_value 'MAC/PHY Configuration Status TLV' | grep -q 'Auto-negotiation' || fail "lldpad: MAC/PHY"
lp_value 'Link Aggregation TLV' | grep -q 'Aggregation capable' || fail "lldpad: link aggregation"
[ "$(lp_value 'LLDP-MED Capabilities TLV')" = "Device Type:  netcon" ] || fail "lldpad: MED device type"
grep -qx $'\tCapabilities: LLDP-MED, Network Policy, Location Identification' "$work/lldptool.txt" ||
    fail "lldpad: MED capabilities"
# lldptool shows these in hex: voice, tagged, VLAN 100, priority 5, DSCP 46; the civic address
# (US, city Austin, street Congress Avenue) and the ELIN.
[ "$(lp_value 'LLDP-MED Network Policy TLV')" = 0140c96e ] || fail "lldpad: network policy"
grep -qx $'\t021c025553030641757374696e060f436f6e6772657373204176656e7565' "$work/lldptool.txt" ||
    fail "lldpad: civic location"
grep -qx $'\t0335313235353530313030' "$work/lldptool.txt" || fail "lldpad: ELIN"
ok "lldpad sees us: chassis, port ge2, TTL 10, name, description, bridge, 192.0.2.1, PVID, MAC/PHY, link aggregation, max frame size, LLDP-MED capabilities, network policy, civic location and ELIN"

# ---- 2. we store what each peer sent
have_neighbors() {
    ctl -f json show neighbors --detail |
        jq -e '.neighbors.ge1.sys_name == "ladvd-peer" and .neighbors.ge2.sys_name == "lldpad-peer" and .neighbors.ge2.med.device_type == 1' >/dev/null
}
wait_for 150 have_neighbors || fail "neighbors: $(ctl -f json show neighbors --detail)"
sleep 1   # the last frames of the settings above are in the captures
for i in s0 s1; do stop_pid "$(cat "$work/cap-$i.pid")"; done
ctl -f json show neighbors --detail >"$work/neighbors.json"

# The peer's last LLDPDU in a capture, as tshark dissects it: one field a line.
fields=(lldp.chassis.subtype lldp.chassis.id.mac lldp.port.subtype lldp.port.id lldp.port.id.mac lldp.time_to_live
    lldp.port.desc lldp.tlv.system.name lldp.tlv.system.desc lldp.tlv.system_cap lldp.tlv.enable_system_cap
    lldp.mgn.addr.ip4 lldp.mgn.interface.subtype lldp.mgn.interface.number lldp.ieee.802_3.max_frame_size
    lldp.media.subtype.class lldp.media.software lldp.ieee.802_3.mac_phy_auto_neg_status.supported
    lldp.ieee.802_3.mac_phy_auto_neg_status.enabled lldp.ieee.802_3.pmd_mau_type lldp.ieee.802_3.aggregated_port_id)
dissect() {   # pcap, source MAC
    local args=() f
    for f in "${fields[@]}"; do args+=(-e "$f"); done
    tshark -r "$1" -Y "eth.src == $2 && lldp.time_to_live > 0" -T fields -E occurrence=f -E separator=/t "${args[@]}" \
        2>/dev/null | tail -1
}
# Our neighbor on a port against the peer's last LLDPDU.
check_stored() {   # port, pcap, peer MAC, peer name
    local port=$1 cap=$2 mac=$3 name=$4
    local line
    line=$(dissect "$cap" "$mac")
    [ -n "$line" ] || fail "no LLDPDU from $name ($mac) in $cap"
    local -A w
    local i=0 v
    while IFS= read -r -d $'\t' v; do w[${fields[$i]}]=$v; i=$((i + 1)); done <<<"$line"$'\t'
    jq -n --argjson n "$(jq ".neighbors.$port" "$work/neighbors.json")" \
        --arg cs "${w[lldp.chassis.subtype]}" --arg cm "${w[lldp.chassis.id.mac]}" \
        --arg ps "${w[lldp.port.subtype]}" --arg pid "${w[lldp.port.id]}" --arg pm "${w[lldp.port.id.mac]}" \
        --arg ttl "${w[lldp.time_to_live]}" --arg pd "${w[lldp.port.desc]}" \
        --arg sn "${w[lldp.tlv.system.name]}" --arg sd "${w[lldp.tlv.system.desc]}" \
        --arg sc "${w[lldp.tlv.system_cap]}" --arg ec "${w[lldp.tlv.enable_system_cap]}" \
        --arg ip "${w[lldp.mgn.addr.ip4]}" --arg ifs "${w[lldp.mgn.interface.subtype]}" \
        --arg ifn "${w[lldp.mgn.interface.number]}" --arg mfs "${w[lldp.ieee.802_3.max_frame_size]}" \
        --arg cls "${w[lldp.media.subtype.class]}" --arg sw "${w[lldp.media.software]}" \
        --arg ans "${w[lldp.ieee.802_3.mac_phy_auto_neg_status.supported]}" \
        --arg ane "${w[lldp.ieee.802_3.mac_phy_auto_neg_status.enabled]}" \
        --arg mau "${w[lldp.ieee.802_3.pmd_mau_type]}" --arg agg "${w[lldp.ieee.802_3.aggregated_port_id]}" '
        def num: if . == "" then null elif startswith("0x") then ltrimstr("0x") | explode | map(if . >= 97 then . - 87 elif . >= 65 then . - 55 else . - 48 end) | reduce .[] as $d (0; . * 16 + $d) else tonumber end;
        [ ["chassis subtype", $n.chassis_subtype, ($cs | num)],
          ["chassis ID", $n.chassis_mac, $cm],
          ["port subtype", $n.port_subtype, ($ps | num)],
          ["port ID", ($n.port_id_str | ascii_downcase), (if $pm != "" then $pm else $pid end | ascii_downcase)],
          ["TTL at most", true, ($n.ttl <= ($ttl | num) and $n.ttl > 0)],
          ["port description", $n.port_desc, $pd],
          ["system name", $n.sys_name, $sn],
          ["system description", $n.sys_desc, $sd],
          ["capabilities", $n.sys_capa, ($sc | num)],
          ["enabled capabilities", $n.enabled_capa, ($ec | num)],
          ["management address", $n.mgmt_addr_str, $ip],
          ["management interface subtype", $n.mgmt_if_subtype, ($ifs | num)],
          ["management interface number", $n.mgmt_if_number, ($ifn | num)],
          ["max frame size", (if $n.max_frame_valid == 1 then $n.max_frame_size else null end), ($mfs | num)],
          ["MED device type", $n.med.device_type, ($cls | num)],
          ["autonegotiation supported", $n.autoneg_support, (if $ans == "" then null elif $ans == "True" then 1 else 0 end)],
          ["autonegotiation enabled", $n.autoneg_enabled, (if $ane == "" then null elif $ane == "True" then 1 else 0 end)],
          ["MAU type", $n.mau_type, ($mau | num)],
          ["aggregated port ID", $n.link_agg_port_id, ($agg | num)],
          ["MED software revision", $n.med.inventory["software-revision"], (if $sw == "" then null else $sw end)]
        ] | map(select(.[1] != .[2])) | map("\(.[0]): stored \(.[1] | tojson), sent \(.[2] | tojson)") | .[]' \
        >"$work/diff-$port.txt"
    [ ! -s "$work/diff-$port.txt" ] || fail "$name's LLDPDU is not stored as sent: $(cat "$work/diff-$port.txt")"
}
check_stored ge1 "$work/s0.pcapng" "$la_mac" ladvd
# ladvd's second Management Address TLV carries its MAC address (subtype 6), which the agent does
# not accept: that TLV alone is discarded and counted as unrecognised, the frame and its IPv4
# address are kept.
tshark -r "$work/s0.pcapng" -Y "eth.src == $la_mac" -T fields -e lldp.mgn.address.subtype 2>/dev/null | tail -1 |
    grep -qx '1,6' || fail "ladvd no longer sends an IPv4 and an IEEE 802 management address"
ctl -f json show statistics ge1 | jq -e --argjson n "$(tshark -r "$work/s0.pcapng" -Y "eth.src == $la_mac" 2>/dev/null | wc -l)" \
    '.statistics.ports.ge1 | .rx_frames_total == $n and .rx_tlvs_discarded == $n and .rx_tlvs_unrecognized == $n and .rx_frames_discarded == 0' \
    >/dev/null || fail "ladvd's frames are not counted as expected: $(ctl -f json show statistics ge1)"
ok "we store ladvd's LLDPDU as tshark dissects it (chassis, interface-name port, TTL, name, description, capabilities, management address, max frame size, LLDP-MED class and software revision; its IEEE 802 management address discarded alone)"
check_stored ge2 "$work/s1.pcapng" "$lp_mac" lldpad
jq -e '.neighbors.ge2.mac_phy_valid == 1 and .neighbors.ge2.link_agg_valid == 1' "$work/neighbors.json" >/dev/null ||
    fail "lldpad's MAC/PHY and link aggregation TLVs not stored: $(jq -c .neighbors.ge2 "$work/neighbors.json")"
ctl -f json show statistics ge2 | jq -e '.statistics.ports.ge2 | .rx_frames_total > 0 and .rx_tlvs_discarded == 0 and .rx_frames_discarded == 0' \
    >/dev/null || fail "lldpad's frames are not all taken in: $(ctl -f json show statistics ge2)"
ok "we store lldpad's LLDPDU as tshark dissects it (MAC port ID, port description, MAC/PHY, link aggregation, LLDP-MED)"

# ---- 3. shutdown
# Our mode disabled: a shutdown LLDPDU; both peers forget us long before the 10 s TTL.
ctl configure port ge1,ge2 mode disabled
la_gone() { ! la_ctl -b p0 | grep -q HOSTNAME_0; }
lp_gone() { ! lp -t -n -i q0 | grep -q '^System Name TLV'; }
wait_for 30 la_gone || fail "ladvd still shows us 3 s after mode disabled: $(la_ctl -b p0)"
wait_for 30 lp_gone || fail "lldpad still shows us 3 s after mode disabled: $(lp -t -n -i q0)"
ok "mode disabled: ladvd and lldpad forget us at once"
ctl configure port ge1,ge2 mode rxtx
wait_for 100 la_sees || fail "ladvd does not see us again"
wait_for 100 lp_sees || fail "lldpad does not see us again"

# lldpad's adminStatus disabled sends a shutdown LLDPDU: the neighbor goes at once (its TTL is 120 s).
lp -L -i q0 adminStatus=disabled >/dev/null
ge2_gone() { ctl -f json show neighbors | jq -e '.neighbors | has("ge2") | not' >/dev/null; }
wait_for 30 ge2_gone || fail "lldpad's neighbor still there 3 s after its shutdown LLDPDU: $(ctl show neighbors)"
ok "lldpad adminStatus disabled: its neighbor goes at once"

# ladvd sends no shutdown LLDPDU when it stops: its neighbor stays until its 180 s TTL runs out.
stop_pid "$la_pid"
sleep 2
ctl -f json show neighbors | jq -e '.neighbors.ge1.sys_name == "ladvd-peer"' >/dev/null ||
    fail "ladvd's neighbor went without a shutdown LLDPDU: $(ctl show neighbors)"
ok "ladvd stopped without a shutdown LLDPDU: its neighbor stays until its TTL runs out"
echo "interoperability test: ok"
