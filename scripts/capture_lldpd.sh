#!/usr/bin/env bash
# Captures LLDPDUs sent by Debian's lldpd and stores them, with tshark's dissection of the very
# same frames, as receive fixtures under tests/fixtures/lldpd/.
#
# Everything runs inside two network namespaces created here and joined by veth pairs; the
# machine's own interfaces never see a frame. lldpd gets its own control socket and pid file in a
# temporary directory, so a host lldpd (if any) is never contacted. Every process started here is
# stopped by its PID, and the trap removes the namespaces and the temporary directory on any exit.
#
# Usage: sudo scripts/capture_lldpd.sh [output-dir]     (default: tests/fixtures/lldpd)
#
# The unit tests only read the files this writes; re-run it when the fixtures should change.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/tests/fixtures/lldpd}

if [ "$(id -u)" -ne 0 ]; then
  echo "capture_lldpd.sh: needs root (network namespaces, raw capture)" >&2
  exit 1
fi

need=()
command -v lldpd >/dev/null || need+=(lldpd)
command -v tcpdump >/dev/null || need+=(tcpdump)
command -v tshark >/dev/null || need+=(tshark)
command -v editcap >/dev/null || need+=(tshark)
command -v ip >/dev/null || need+=(iproute2)
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}"
fi

tag=$$-$RANDOM
ns_dev=l2gcap-dev-$tag      # the lldpd side
ns_cap=l2gcap-cap-$tag      # the capturing side
work=$(mktemp -d /tmp/l2g-capture.XXXXXX)
# lldpcli drops to the _lldpd user before it connects, so it must be able to reach the socket.
chmod 711 "$work"

stop_tenths=20
source "$(dirname "$0")/lib/netns.sh"

netns_add "$ns_dev"
netns_add "$ns_cap"
in_dev() { ip netns exec "$ns_dev" "$@"; }
in_cap() { ip netns exec "$ns_cap" "$@"; }

# spawn <namespace> <log> <command...>: starts the command in the background inside the
# namespace and records its own PID ("ip netns exec" forks, so $! would be ip's PID). The
# command's output goes to the log, never to our stdout.
spawn() {
  local ns=$1; shift
  spawn_in "$ns" "$(mktemp "$work/pid.XXXXXX")" "$@" || { echo "could not start $ns" >&2; exit 1; }
}

# Two links: port p0 carries the civic location and the 802.3at power extension, port p1 the
# coordinate and ELIN locations and the basic 802.3 power form.
ip link add p0 netns "$ns_dev" address 02:00:5e:10:00:01 type veth peer name q0 netns "$ns_cap"
ip link add p1 netns "$ns_dev" address 02:00:5e:10:00:02 type veth peer name q1 netns "$ns_cap"
in_dev ip link set lo up
in_cap ip link set lo up
in_dev ip addr add 192.0.2.10/24 dev p0
in_dev ip addr add 2001:db8::10/64 dev p0 nodad
in_dev ip link set p0 up
in_dev ip link set p1 up
in_cap ip link set q0 up
in_cap ip link set q1 up

# VLAN names come from VLAN subinterfaces when the kernel has 802.1Q support; lldpd then names
# them itself. Without it (some virtual machines), the same TLVs are configured as custom TLVs.
vlan_from_kernel=0
if in_dev ip link add link p0 name voice type vlan id 100 2>/dev/null &&
   in_dev ip link add link p0 name data type vlan id 200 2>/dev/null; then
  in_dev ip link set voice up
  in_dev ip link set data up
  vlan_from_kernel=1
fi

# -S keeps the host's kernel out of the system description (the inventory is configured below
# and capturing starts only once it is); -O /dev/null keeps the host's /etc/lldpd.conf and
# /etc/lldpd.d out of the configuration.
spawn "$ns_dev" "$work/lldpd.log" lldpd -d -M 3 -S "l2g capture endpoint" -I p0,p1 \
  -u "$work/lldpd.sock" -p "$work/lldpd.pid" -O /dev/null
lldpd_pid=$spawned

cli() { in_dev lldpcli -u "$work/lldpd.sock" "$@" >/dev/null; }
for _ in $(seq 1 50); do
  in_dev lldpcli -u "$work/lldpd.sock" show configuration >/dev/null 2>&1 && break
  sleep 0.2
done

# lldpd runs privilege-separated: its worker is a child of the monitor we started.
for child in $(pgrep -P "$lldpd_pid" || true); do pids+=("$child"); done

cli configure lldp tx-interval 1
cli configure lldp tx-hold 30
cli configure system hostname l2g-phone
cli configure system description "l2g capture endpoint"
cli configure system platform "l2g capture"
cli configure system ip management pattern 192.0.2.10,2001:db8::10
cli configure ports p0 lldp portdescription "phone uplink"
cli configure med policy application voice tagged vlan 100 priority voice dscp 46
cli configure med policy application voice-signaling tagged vlan 100 priority critical-applications dscp 24
cli configure ports p0 med location address country DE city Berlin street Alexanderplatz number 1
cli configure ports p1 med location coordinate latitude 52.5219N longitude 13.4132E altitude 34.5 m datum WGS84
cli configure ports p1 med location elin 1234567890
cli configure med power pd source pse priority high value 5000
cli configure ports p0 dot3 power pd supported enabled powerpairs signal class class-3 type 2 source pse priority low requested 12950 allocated 12950
cli configure ports p1 dot3 power pd supported enabled powerpairs spare class class-2
cli configure inventory hardware-revision HW-1.2
cli configure inventory firmware-revision FW-3.4
cli configure inventory software-revision SW-5.6
cli configure inventory serial-number SN-0001
cli configure inventory manufacturer "L2G Test Devices"
cli configure inventory model PhoneModel-7
cli configure inventory asset ASSET-42
# Port VLAN ID 10 (IEEE 802.1 subtype 1).
cli configure ports p0 lldp custom-tlv add oui 00,80,c2 subtype 1 oui-info 00,0a
# lldpd sends no Maximum Frame Size TLV for a veth port; configure one (1522 octets) on p0.
cli configure ports p0 lldp custom-tlv add oui 00,12,0f subtype 4 oui-info 05,f2
if [ "$vlan_from_kernel" = 0 ]; then
  # VLAN Name (IEEE 802.1 subtype 3): VLAN ID, name length, name.
  cli configure ports p0 lldp custom-tlv add oui 00,80,c2 subtype 3 oui-info 00,64,05,76,6f,69,63,65
  cli configure ports p0 lldp custom-tlv add oui 00,80,c2 subtype 3 oui-info 00,c8,04,64,61,74,61
fi
cli update

# Let every setting reach the frames before capturing, so the capture holds only final frames.
sleep 2
spawn "$ns_cap" "$work/tcpdump-q0.log" tcpdump -U -i q0 -w "$work/q0.pcap" ether proto 0x88cc
tcpdump_pids=("$spawned")
spawn "$ns_cap" "$work/tcpdump-q1.log" tcpdump -U -i q1 -w "$work/q1.pcap" ether proto 0x88cc
tcpdump_pids+=("$spawned")
sleep 3.5

# Stopping lldpd makes it send its shutdown LLDPDU (time to live 0) on both ports.
stop_pid "$lldpd_pid"
sleep 1
for pid in "${tcpdump_pids[@]}"; do
  stop_pid "$pid"
done

mkdir -p "$out"

# Fields written to <name>.fields as "field=value" lines, several occurrences joined by "|".
fields=(
  lldp.chassis.subtype lldp.chassis.id.mac lldp.port.subtype lldp.port.id.mac lldp.port.id
  lldp.time_to_live lldp.port.desc lldp.tlv.system.name lldp.tlv.system.desc
  lldp.tlv.system_cap lldp.tlv.enable_system_cap
  lldp.mgn.address.len lldp.mgn.address.subtype lldp.mgn.addr.ip4 lldp.mgn.addr.ip6
  lldp.mgn.interface.subtype lldp.mgn.interface.number lldp.mgn.obj.len
  lldp.ieee.802_1.port_vlan.id lldp.ieee.802_1.vlan.id lldp.ieee.802_1.vlan.name_len
  lldp.ieee.802_1.vlan.name
  lldp.ieee.802_3.mac_phy_auto_neg_status lldp.ieee.802_3.pmd_auto_neg_advertised_caps
  lldp.ieee.802_3.pmd_mau_type lldp.ieee.802_3.mdi_power_support lldp.ieee.802_3.mdi_pse_pair
  lldp.ieee.802_3.mdi_power_class lldp.ieee.802_3.mdi_power_type lldp.ieee.802_3.mdi_power_source
  lldp.ieee.802_3.mdi_power_priority lldp.ieee.802_3.mdi_pde_requested
  lldp.ieee.802_3.mdi_pse_allocated lldp.ieee.802_3.aggregation_status
  lldp.ieee.802_3.aggregated_port_id lldp.ieee.802_3.max_frame_size
  lldp.media.subtype lldp.media.subtype.caps lldp.media.subtype.class
  lldp.media.app_type lldp.media.policy_flag lldp.media.tag_flag lldp.media.vlan_id
  lldp.media.l2_prio lldp.media.dscp
  lldp.media.loc.data_format lldp.media.loc.lat_resolution lldp.media.loc.latitude
  lldp.media.loc.long_resolution lldp.media.loc.longitude lldp.media.loc.alt_type
  lldp.media.loc.alt_resolution lldp.media.loc.altitude lldp.media.loc.datum
  lldp.media.civic.length lldp.media.civic.what lldp.media.civic.country lldp.media.civic.type
  lldp.media.civic.value lldp.media.ecs
  lldp.media.power.type lldp.media.power.source lldp.media.power.prio lldp.media.power.value
  lldp.media.hardware lldp.media.firmware lldp.media.software lldp.media.sn
  lldp.media.manufacturer lldp.media.model lldp.media.asset
)

# write_fixture <pcap> <frame number> <name>: one frame as pcap, hex, tshark text and fields.
write_fixture() {
  local pcap=$1 num=$2 name=$3
  editcap -r "$pcap" "$out/$name.pcap" "$num" >/dev/null
  # The frame octets as the packet driver would hand them over, 16 octets a line.
  tcpdump -r "$out/$name.pcap" -xx 2>/dev/null |
    awk '/^\t0x/ { for (i = 2; i <= NF; i++) printf "%s", $i; }' |
    fold -w 32 | sed 's/../& /g; s/ $//' >"$out/$name.hex"
  tshark -r "$out/$name.pcap" -V 2>/dev/null | grep -v -E 'Arrival Time|Epoch|Time shift|Time delta|Time since' \
    >"$out/$name.tshark.txt"
  local args=() f
  for f in "${fields[@]}"; do args+=(-e "$f"); done
  tshark -r "$out/$name.pcap" -T fields -E separator=/t -E occurrence=a -E aggregator='|' \
    "${args[@]}" 2>/dev/null | head -n 1 |
    awk -F'\t' -v names="${fields[*]}" '{
      n = split(names, k, " ");
      for (i = 1; i <= n; i++) if ($i != "") printf "%s=%s\n", k[i], $i;
    }' >"$out/$name.fields"
}

# last_frame <pcap> <ttl filter>: number of the last frame whose time to live matches.
last_frame() {
  tshark -r "$1" -Y "$2" -T fields -e frame.number 2>/dev/null | tail -n 1
}

n=$(last_frame "$work/q0.pcap" 'lldp.time_to_live > 0')
[ -n "$n" ] || { echo "no LLDPDU captured on q0" >&2; exit 1; }
write_fixture "$work/q0.pcap" "$n" endpoint_civic
n=$(last_frame "$work/q1.pcap" 'lldp.time_to_live > 0')
[ -n "$n" ] || { echo "no LLDPDU captured on q1" >&2; exit 1; }
write_fixture "$work/q1.pcap" "$n" endpoint_coord_elin
n=$(last_frame "$work/q0.pcap" 'lldp.time_to_live == 0')
[ -n "$n" ] || { echo "no shutdown LLDPDU captured on q0" >&2; exit 1; }
write_fixture "$work/q0.pcap" "$n" shutdown

{
  echo "# Captured by scripts/capture_lldpd.sh"
  echo "lldpd: $(lldpd -v 2>/dev/null | head -n 1)"
  echo "tshark: $(tshark -v 2>/dev/null | head -n 1)"
  echo "vlan_names_from: $([ "$vlan_from_kernel" = 1 ] && echo kernel-vlan-interfaces || echo lldpd-custom-tlv)"
} >"$out/README.txt"

echo "fixtures written to $out:"
ls -1 "$out"
