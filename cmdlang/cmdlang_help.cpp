// The help texts: one entry per command that has details of its own, and the overview.
#include "cmdlang/cmdlang.h"

#include <string>
#include <vector>

namespace l2g::cmdlang {

namespace {

struct HelpEntry {
    const char* path;   // the words that select the entry
    const char* text;
};

constexpr HelpEntry kHelp[] = {
    {"configure lldp",
     "usage: configure lldp SETTING VALUE [SETTING VALUE]...\n"
     "  on | off                      switch the agent on or off (off sends shutdown LLDPDUs)\n"
     "  tx-interval SECONDS           seconds between LLDPDUs, 1-32768 (default 30)\n"
     "  hold-multiplier N             time to live in transmit intervals, 1-255 (default 4)\n"
     "  reinit-delay SECONDS          silence after link down or agent off, 0-255 (default 2)\n"
     "  tx-delay SECONDS              least gap before a triggered LLDPDU, 0-65535 (default 2)\n"
     "  disable-action ACTION         LLDP frames while the agent is off: filter (default),\n"
     "                                flood (forwarded in their VLAN), flood-untagged\n"},
    {"configure port",
     "usage: configure port PORTS SETTING VALUE [SETTING VALUE]...\n"
     "  PORTS: names or logical numbers, comma lists and ranges (eth1,eth2 or 0-3), or all\n"
     "  mode rx|tx|rxtx|disabled      what the port does with LLDPDUs\n"
     "  tlvs LIST|all|none            optional TLVs sent, exactly these: port-desc, sys-name,\n"
     "                                sys-desc, sys-capa, mac-phy, link-agg, max-frame-size,\n"
     "                                mgmt-addr; groups basic (the four basic TLVs and\n"
     "                                mgmt-addr) and dot3 (mac-phy, link-agg, max-frame-size)\n"
     "  pvid-tlv on|off               send the Port VLAN ID TLV\n"
     "  vlan-names VLANS|none         VLAN Name TLVs for these VLANs (1,10-20); the port must\n"
     "                                be a member of each\n"
     "  med on|off                    send LLDP-MED TLVs\n"
     "  med-tlvs LIST|all|none        LLDP-MED TLVs sent: network-policy, location, ext-power,\n"
     "                                inventory\n"
     "  med-policies SLOTS|none       network policy slots (0-31) advertised on the port\n"
     "  location none | LOCATION...   the port's location, replacing the whole location; last\n"
     "                                on the line:\n"
     "     coordinate LAT LON [altitude M | floor N] [datum wgs84|nad83-navd88|nad83-mllw]\n"
     "                                degrees (51.5074 -0.1278 or 51.5074N 0.1278W), altitude\n"
     "                                in metres; or coordinate HEX, the 16-octet LCI in hex\n"
     "     civic [what 0|1|2] CC [TYPE VALUE]...\n"
     "                                civic address: country code, then elements by name\n"
     "                                (language, state, county, city, city-division,\n"
     "                                neighborhood, street, street-direction, street-suffix,\n"
     "                                trailing-street-suffix, number, number-suffix, landmark,\n"
     "                                additional, name, zip, building, unit, floor, room,\n"
     "                                place-type, postal-community, po-box, additional-code,\n"
     "                                seat, road, road-section, road-branch, road-sub-branch,\n"
     "                                road-pre-modifier, road-post-modifier, script) or\n"
     "                                CAtype number 0-255; what defaults to 2 (the client)\n"
     "     elin DIGITS|0xHEX          emergency call service ELIN, 10-25 digits\n"},
    {"configure med policy",
     "usage: configure med policy SLOT none\n"
     "       configure med policy SLOT application APP vlan VID [priority P] [dscp D]\n"
     "                                [tagged|untagged]\n"
     "  SLOT 0-31; APP voice, voice-signaling, guest-voice, guest-voice-signaling,\n"
     "  softphone-voice, video-conferencing, streaming-video, video-signaling or 1-8;\n"
     "  VID 0-4095 (0: priority tagged), P 0-7 (default 0), D 0-63 (default 0); untagged by default\n"},
    {"configure med inventory",
     "usage: configure med inventory KEY TEXT\n"
     "  KEY hardware-revision, firmware-revision, software-revision, serial-number,\n"
     "  manufacturer, model, asset-id; TEXT: UTF-8, at most 63 octets, no controls (quote it when it has blanks)\n"},
    {"configure med",
     "usage: configure med SETTING VALUE [SETTING VALUE]...\n"
     "  fast-start-count N            LLDPDUs sent once a second when an LLDP-MED port comes up,\n"
     "                                0-255 (default 0)\n"
     "  auto-voice-policy on|off      advertise a voice policy from the switch's voice VLAN\n"
     "  policy SLOT ...               a network policy slot (configure med policy --help)\n"
     "  inventory KEY TEXT            an inventory string (configure med inventory --help)\n"},
    {"configure proprietary",
     "usage: configure proprietary KEY TEXT\n"
     "  KEY model, firmware-revision, device-mac, url-prefix; TEXT as for the inventory\n"},
    {"configure system",
     "usage: configure system name|description|location TEXT\n"
     "       configure system mgmt-address A.B.C.D\n"
     "       configure system FIELD default | no configure system FIELD\n"
     "  the system name, description, location or IPv4 management address to send in the place\n"
     "  of what the host and the platform file give, until set to default again; TEXT of at most\n"
     "  255 octets (quote it when it holds blanks)\n"},
    {"no configure system",
     "usage: no configure system name|description|location|mgmt-address\n"
     "  the host's and the platform file's value again\n"},
    {"configure",
     "usage: configure lldp ...          agent-wide settings (configure lldp --help)\n"
     "       configure port PORTS ...    per-port settings (configure port --help)\n"
     "       configure med ...           LLDP-MED settings (configure med --help)\n"
     "       configure proprietary KEY TEXT\n"
     "       configure system FIELD TEXT the system's name, ... (configure system --help)\n"},
    {"clear neighbors", "usage: clear neighbors PORTS\n  forget the neighbors learned on these ports (all: every port)\n"},
    {"clear statistics", "usage: clear statistics\n  set every counter to zero\n"},
    {"clear", "usage: clear neighbors PORTS | clear statistics\n"},
    {"raw",
     "usage: raw CODE [--u8 OFF=V] [--u16 OFF=V] [--u32 OFF=V] [--hex OFF=HEX] [--str OFF=TEXT]...\n"
     "  send one multiplexer command with a 3844-octet block, zero except what the options set\n"
     "  (host byte order, applied in order; --str writes the text and its NUL). CODE, OFF and V\n"
     "  in decimal or 0x-prefixed hex. Prints \"result N\" and, for read commands (0x5201 and\n"
     "  above), \"block HEX\".\n"},
    {"get",
     "usage: get NAME [PORT...|SLOT...]\n"
     "  send one read command and print what it returns; PORT as for configure port (all:\n"
     "  every non-trunk port), SLOT 0-31 in lists and ranges, or all\n"
     "  enable                        agent on or off\n"
     "  disable-action                what happens to LLDP frames while the agent is off\n"
     "  tx-delay                      least gap before a triggered LLDPDU\n"
     "  fast-start-count              LLDP-MED fast start count\n"
     "  auto-voice-policy             automatic voice policy on or off\n"
     "  statistics                    neighbor table and per-port counters\n"
     "  change-time                   when the neighbor table last changed\n"
     "  med-policy SLOT...            network policy slots\n"
     "  port-mode PORT...             rx, tx, rxtx or disabled\n"
     "  tlv-select PORT...            optional TLVs sent\n"
     "  pvid-tlv PORT...              Port VLAN ID TLV on or off\n"
     "  vlan-mask PORT...             VLANs whose VLAN Name TLVs are sent\n"
     "  med-enable PORT...            LLDP-MED on or off\n"
     "  med-tlv-select PORT...        LLDP-MED TLVs sent\n"
     "  med-policy-bind PORT...       network policy slots advertised\n"
     "  med-location PORT...          the port's location\n"
     "  port-entry PORT...            the whole port record\n"
     "  local PORT...                 what the switch announces\n"
     "  med-local PORT...             the LLDP-MED part of it\n"
     "  neighbor PORT...              the neighbor learned on the port\n"
     "  med-neighbor PORT...          the LLDP-MED part of it\n"
     "  overload PORT...              whether the TLVs fit the LLDPDU\n"
     "  NAME may also be the multiplexer's own name of the command (SKI_LLDP_PORT_GET)\n"},
    {"show neighbors",
     "usage: show neighbors [PORT...] [--detail]\n"
     "  the neighbors, one row a port; --detail every field, LLDP-MED included\n"},
    {"show local", "usage: show local [PORT...]\n  what the switch announces on each port, LLDP-MED included\n"},
    {"show statistics", "usage: show statistics [PORT...]\n  the neighbor table counters and the per-port counters\n"},
    {"show port",
     "usage: show port [PORT...]\n"
     "  each port's mode, TLV selections, VLAN names, LLDP-MED settings, timers and flags\n"},
    {"show config",
     "usage: show config\n"
     "  the agent-wide settings and the 32 network policy slots; the transmit interval, hold\n"
     "  multiplier, reinit delay and strings as the daemon applied them\n"},
    {"show overload", "usage: show overload PORT...\n  the size of each TLV group of the port's LLDPDU and whether it fits\n"},
    {"update",
     "usage: update [PORT...]\n"
     "  send an LLDPDU now on these ports (every non-trunk port by default), as a\n"
     "  configuration change does: after the transmit delay, on ports that transmit\n"},
    {"show mismatches",
     "usage: show mismatches [PORT...]\n"
     "  what the neighbors advertise that disagrees with the ports (native VLAN, maximum frame\n"
     "  size, duplex, voice VLAN, link aggregation, VLAN names), as the daemon found it\n"},
    {"show change-time", "usage: show change-time\n  when the neighbor table last changed (hundredths of a second)\n"},
    {"show running-config",
     "usage: show running-config\n"
     "  the current configuration as the commands that recreate it (what differs from the\n"
     "  start defaults), readable back by l2g-lldpd --config\n"},
    {"show",
     "usage: show neighbors [PORT...] [--detail] | show local [PORT...] | show statistics [PORT...]\n"
     "       show port [PORT...] | show config | show overload PORT... | show mismatches [PORT...]\n"
     "       show change-time | show running-config\n"},
    {"watch",
     "usage: watch\n"
     "  print each neighbor that appears, changes or leaves, with a timestamp, until interrupted\n"},
};

}  // namespace

std::string help_text(const std::vector<std::string>& words)
{
    const HelpEntry* best = nullptr;
    size_t best_len = 0;
    for (const auto& h : kHelp) {
        std::vector<std::string> path;
        ParseError ignore;
        split_line(h.path, path, ignore);
        if (path.size() > words.size() || path.size() <= best_len)
            continue;
        bool match = true;
        for (size_t k = 0; k < path.size(); ++k) {
            // "configure ports" is accepted for "configure port".
            if (words[k] != path[k] && !(path[k] == "port" && words[k] == "ports"))
                match = false;
        }
        if (match) {
            best = &h;
            best_len = path.size();
        }
    }
    return best ? best->text : overview();
}

std::string overview()
{
    return "commands:\n"
           "  show neighbors [PORT...] [--detail]   the neighbors\n"
           "  show local [PORT...]                  what the switch announces\n"
           "  show statistics [PORT...]             counters\n"
           "  show port [PORT...]                   per-port settings\n"
           "  show config                           agent-wide settings and network policies\n"
           "  show overload PORT...                 whether the TLVs fit the LLDPDU\n"
           "  show mismatches [PORT...]             where neighbors disagree with the ports\n"
           "  show change-time                      when the neighbor table last changed\n"
           "  show running-config                   the configuration as commands\n"
           "  get NAME [PORT...|SLOT...]            one read command by name\n"
           "  watch                                 follow neighbors as they come and go\n"
           "  configure lldp ...                    agent-wide settings\n"
           "  configure port PORTS ...              per-port settings\n"
           "  configure med ...                     LLDP-MED settings, policies, inventory\n"
           "  configure proprietary KEY TEXT        the proprietary TLV's strings\n"
           "  configure system FIELD TEXT|default   system name, description, location, mgmt-address\n"
           "  update [PORT...]                      send an LLDPDU now\n"
           "  clear neighbors PORTS                 forget neighbors\n"
           "  clear statistics                      zero the counters\n"
           "  raw CODE [OPTIONS]                    one multiplexer command by number\n"
           "add --help to any command for its details; command words may be shortened to\n"
           "unambiguous prefixes (sh nei); -c FILE applies a file of command lines\n";
}

}  // namespace l2g::cmdlang
