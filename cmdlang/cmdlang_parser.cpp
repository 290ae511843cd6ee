#include "cmdlang/cmdlang.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "cmdlang/civic.h"
#include "proto/lldp/lldp_state.h"

namespace l2g::cmdlang {

const std::array<const char*, 8> kTlvNames = {
    "port-desc", "sys-name", "sys-desc", "sys-capa", "mac-phy", "link-agg", "max-frame-size", "mgmt-addr",
};
const std::array<const char*, 4> kMedTlvNames = {"network-policy", "location", "ext-power", "inventory"};

namespace {

constexpr const char* kModeNames[] = {nullptr, "rx", "tx", "rxtx", "disabled"};
constexpr const char* kAppNames[] = {
    nullptr,          "voice",           "voice-signaling", "guest-voice", "guest-voice-signaling",
    "softphone-voice", "video-conferencing", "streaming-video", "video-signaling",
};
constexpr const char* kDisableActions[] = {"filter", "flood", "flood-untagged"};
constexpr const char* kInventoryKeys[] = {
    "hardware-revision", "firmware-revision", "software-revision", "serial-number", "manufacturer", "model", "asset-id",
};
constexpr uint32_t kInventoryFirst = 5;
constexpr const char* kProprietaryKeys[] = {"model", "firmware-revision", "device-mac", "url-prefix"};
constexpr uint32_t kProprietaryFirst = 2;

// Value ranges the language accepts. They are those of the record fields except where a value
// would silence the agent without saying so: a hold multiplier or transmit interval of 0 makes
// every LLDPDU announce a time to live of 0, which neighbors take as a shutdown.
constexpr uint64_t kTxIntervalMax = 32768;
constexpr uint64_t kHoldMax = 255;
constexpr uint32_t kVlanMax = 4094;
constexpr uint32_t kStringMax = LLDP_STR_LEN - 1;

// ------------------------------------------------------------------------------------------
// Help
// ------------------------------------------------------------------------------------------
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
     "     coordinate HEX             coordinate-based LCI, 16 octets in hex\n"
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
    {"configure",
     "usage: configure lldp ...          agent-wide settings (configure lldp --help)\n"
     "       configure port PORTS ...    per-port settings (configure port --help)\n"
     "       configure med ...           LLDP-MED settings (configure med --help)\n"
     "       configure proprietary KEY TEXT\n"},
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
    {"show change-time", "usage: show change-time\n  when the neighbor table last changed (hundredths of a second)\n"},
    {"show running-config",
     "usage: show running-config\n"
     "  the current configuration as the commands that recreate it (what differs from the\n"
     "  start defaults), readable back by l2g-lldpd --config\n"},
    {"show",
     "usage: show neighbors [PORT...] [--detail] | show local [PORT...] | show statistics [PORT...]\n"
     "       show port [PORT...] | show config | show overload PORT... | show change-time\n"
     "       show running-config\n"},
    {"watch",
     "usage: watch\n"
     "  print each neighbor that appears, changes or leaves, with a timestamp, until interrupted\n"},
};

std::string join(const std::vector<std::string>& w, size_t from, size_t to)
{
    std::string s;
    for (size_t i = from; i < to && i < w.size(); ++i) {
        if (!s.empty())
            s += ' ';
        s += w[i];
    }
    return s;
}

// ------------------------------------------------------------------------------------------
// Block writers
// ------------------------------------------------------------------------------------------
void put_u8(Block& b, uint32_t off, uint8_t v) { b[off] = v; }
void put_u16(Block& b, uint32_t off, uint16_t v) { std::memcpy(b.data() + off, &v, 2); }
void put_u32(Block& b, uint32_t off, uint32_t v) { std::memcpy(b.data() + off, &v, 4); }
uint32_t get_u32(const Block& b, uint32_t off)
{
    uint32_t v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}
uint16_t get_u16(const Block& b, uint32_t off)
{
    uint16_t v;
    std::memcpy(&v, b.data() + off, 2);
    return v;
}

Request make(uint32_t code) { return Request{code, Block{}}; }

// ------------------------------------------------------------------------------------------
// The parser
// ------------------------------------------------------------------------------------------
class Parser {
public:
    Parser(const std::vector<std::string>& w, const PortResolver& ports, ParseResult& out, ParseError& err)
        : w_(w), ports_(ports), out_(out), err_(err)
    {
    }

    bool run();

private:
    bool done() const { return i_ >= w_.size(); }
    const std::string& peek() const { return w_[i_]; }
    // Where the help comes from: the words of the command so far.
    void topic(size_t words) { topic_ = join(w_, 0, words); }

    bool fail(std::string message, std::string word)
    {
        err_.message = std::move(message);
        err_.word = std::move(word);
        err_.usage = help_text(split_topic());
        return false;
    }
    bool missing(const std::string& what) { return fail(join(w_, 0, i_) + ": " + what + " is missing", ""); }
    bool bad(const std::string& what)
    {
        // Points at the word just taken.
        const std::string& word = w_[i_ - 1];
        return fail("\"" + word + "\": " + what, word);
    }
    std::vector<std::string> split_topic() const
    {
        std::vector<std::string> t;
        ParseError ignore;
        split_line(topic_, t, ignore);
        return t;
    }

    bool take(std::string& word, const std::string& what)
    {
        if (done())
            return missing(what);
        word = w_[i_++];
        return true;
    }
    bool take_number(uint64_t lo, uint64_t hi, uint64_t& v, const std::string& what)
    {
        std::string word;
        if (!take(word, what))
            return false;
        if (!parse_number(word, lo, hi, v))
            return bad("not a number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return true;
    }
    bool take_on_off(uint32_t& v, const std::string& what)
    {
        std::string word;
        if (!take(word, what))
            return false;
        if (word == "on" || word == "enable" || word == "enabled")
            v = 1;
        else if (word == "off" || word == "disable" || word == "disabled")
            v = 0;
        else
            return bad("on or off is expected");
        return true;
    }
    bool take_string(std::string& s, const std::string& what)
    {
        if (!take(s, what))
            return false;
        if (s.size() > kStringMax)
            return bad("longer than " + std::to_string(kStringMax) + " octets");
        if (!is_plain_text(s))
            return bad("holds a control character or is not UTF-8");
        return true;
    }

    bool configure();
    bool configure_lldp();
    bool configure_med();
    bool configure_policy();
    bool configure_inventory(bool proprietary);
    bool configure_port();
    bool port_location(const std::vector<uint32_t>& ports);
    bool clear();
    bool raw();

    void emit(const Request& r) { out_.requests.push_back(r); }

    const std::vector<std::string>& w_;
    const PortResolver& ports_;
    ParseResult& out_;
    ParseError& err_;
    size_t i_ = 0;
    std::string topic_;
};

bool Parser::run()
{
    out_ = ParseResult{};
    err_ = ParseError{};
    if (w_.empty())
        return true;
    for (size_t k = 0; k < w_.size(); ++k) {
        if (w_[k] == "--help" || w_[k] == "-h" || (k == 0 && w_[k] == "help")) {
            std::vector<std::string> rest;
            for (size_t j = 0; j < w_.size(); ++j)
                if (j != k)
                    rest.push_back(w_[j]);
            out_.kind = LineKind::kHelp;
            out_.usage = help_text(rest);
            return true;
        }
    }
    out_.kind = LineKind::kRequests;
    const std::string& cmd = w_[i_++];
    topic(1);
    if (cmd == "configure")
        return configure();
    if (cmd == "clear")
        return clear();
    if (cmd == "raw")
        return raw();
    if (cmd == "show" || cmd == "watch" || cmd == "get") {
        topic_.clear();
        return bad("a read command, not a configuration command");
    }
    topic_.clear();
    return bad("unknown command");
}

bool Parser::configure()
{
    std::string what;
    if (!take(what, "what to configure (lldp, port, med, proprietary)"))
        return false;
    topic(2);
    if (what == "lldp")
        return configure_lldp();
    if (what == "port" || what == "ports")
        return configure_port();
    if (what == "med")
        return configure_med();
    if (what == "proprietary")
        return configure_inventory(true);
    topic(1);
    return bad("unknown; lldp, port, med or proprietary is expected");
}

bool Parser::configure_lldp()
{
    if (done())
        return missing("a setting");
    while (!done()) {
        std::string s = w_[i_++];
        uint64_t v = 0;
        if (s == "on" || s == "off" || s == "enable" || s == "disable") {
            Request r = make(SKI_LLDP_ENABLE_SET);
            put_u32(r.block, SKI_LLDP_OFF_VALUE, s == "on" || s == "enable" ? 1 : 0);
            emit(r);
        } else if (s == "tx-interval") {
            if (!take_number(1, kTxIntervalMax, v, "the transmit interval"))
                return false;
            Request r = make(SKI_LLDP_TX_INTERVAL_SET);
            put_u32(r.block, SKI_LLDP_OFF_VALUE, static_cast<uint32_t>(v));
            emit(r);
        } else if (s == "hold-multiplier") {
            if (!take_number(1, kHoldMax, v, "the hold multiplier"))
                return false;
            Request r = make(SKI_LLDP_HOLDTIME_SET);
            put_u8(r.block, SKI_LLDP_OFF_VALUE, static_cast<uint8_t>(v));
            emit(r);
        } else if (s == "reinit-delay") {
            if (!take_number(0, 255, v, "the reinit delay"))
                return false;
            Request r = make(SKI_LLDP_REINIT_DELAY_SET);
            put_u8(r.block, SKI_LLDP_OFF_VALUE, static_cast<uint8_t>(v));
            emit(r);
        } else if (s == "tx-delay") {
            if (!take_number(0, 65535, v, "the transmit delay"))
                return false;
            Request r = make(SKI_LLDP_TX_DELAY_SET);
            put_u16(r.block, SKI_LLDP_OFF_VALUE, static_cast<uint16_t>(v));
            emit(r);
        } else if (s == "disable-action") {
            std::string a;
            if (!take(a, "the disable action"))
                return false;
            uint32_t code = 3;
            for (uint32_t k = 0; k < 3; ++k)
                if (a == kDisableActions[k])
                    code = k;
            if (code == 3)
                return bad("filter, flood or flood-untagged is expected");
            Request r = make(SKI_LLDP_DISABLE_ACTION_SET);
            put_u32(r.block, SKI_LLDP_OFF_VALUE, code);
            emit(r);
        } else {
            return bad("unknown setting of configure lldp");
        }
    }
    return true;
}

bool Parser::configure_med()
{
    if (done())
        return missing("a setting");
    while (!done()) {
        std::string s = w_[i_++];
        uint64_t v = 0;
        if (s == "fast-start-count") {
            if (!take_number(0, 255, v, "the fast start count"))
                return false;
            Request r = make(SKI_LLDP_MED_FAST_REPEAT_COUNT_SET);
            put_u8(r.block, SKI_LLDP_OFF_VALUE, static_cast<uint8_t>(v));
            emit(r);
        } else if (s == "auto-voice-policy") {
            uint32_t on = 0;
            if (!take_on_off(on, "on or off"))
                return false;
            Request r = make(SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET);
            put_u32(r.block, SKI_LLDP_OFF_VALUE, on);
            emit(r);
        } else if (s == "policy") {
            topic(3);
            return configure_policy();
        } else if (s == "inventory") {
            topic(3);
            return configure_inventory(false);
        } else {
            return bad("unknown setting of configure med");
        }
    }
    return true;
}

bool Parser::configure_policy()
{
    uint64_t slot = 0;
    if (!take_number(0, LLDP_MED_POLICY_NUM - 1, slot, "the policy slot (0-31)"))
        return false;
    lldp_med_policy_t p{};
    std::string word;
    if (!take(word, "none or application"))
        return false;
    if (word == "none") {
        if (!done()) {
            ++i_;
            return bad("nothing may follow none");
        }
    } else if (word == "application") {
        std::string app;
        if (!take(app, "the application type"))
            return false;
        uint64_t a = 0;
        for (uint32_t k = 1; k <= 8; ++k)
            if (app == kAppNames[k])
                a = k;
        if (a == 0 && !parse_number(app, 1, 8, a))
            return bad("not an application type (voice, voice-signaling, ... or 1-8)");
        p.valid = 1;
        p.app_type = static_cast<uint32_t>(a);
        bool have_vlan = false;
        while (!done()) {
            std::string k = w_[i_++];
            uint64_t v = 0;
            if (k == "vlan") {
                if (!take_number(0, 4095, v, "the VLAN ID"))
                    return false;
                p.vlan_id = static_cast<uint32_t>(v);
                have_vlan = true;
            } else if (k == "priority") {
                if (!take_number(0, 7, v, "the priority"))
                    return false;
                p.priority = static_cast<uint8_t>(v);
            } else if (k == "dscp") {
                if (!take_number(0, 63, v, "the DSCP value"))
                    return false;
                p.dscp = static_cast<uint8_t>(v);
            } else if (k == "tagged") {
                p.tagged = 1;
            } else if (k == "untagged") {
                p.tagged = 0;
            } else {
                return bad("vlan, priority, dscp, tagged or untagged is expected");
            }
        }
        if (!have_vlan)
            return missing("vlan VID");
    } else {
        return bad("none or application is expected");
    }
    Request r = make(SKI_LLDP_MED_NETWORK_POLICY_SET);
    put_u32(r.block, SKI_LLDP_OFF_INDEX, static_cast<uint32_t>(slot));
    std::memcpy(r.block.data() + SKI_LLDP_OFF_INDEX_DATA, &p, sizeof p);
    emit(r);
    return true;
}

bool Parser::configure_inventory(bool proprietary)
{
    std::string key;
    if (!take(key, "the key"))
        return false;
    uint32_t index = 0;
    if (proprietary) {
        for (uint32_t k = 0; k < std::size(kProprietaryKeys); ++k)
            if (key == kProprietaryKeys[k])
                index = kProprietaryFirst + k;
    } else {
        for (uint32_t k = 0; k < std::size(kInventoryKeys); ++k)
            if (key == kInventoryKeys[k])
                index = kInventoryFirst + k;
    }
    if (index == 0)
        return bad("not a key of " + topic_);
    std::string text;
    if (!take_string(text, "the text"))
        return false;
    if (!done()) {
        ++i_;
        return bad("one text only; quote a text with blanks");
    }
    Request r = make(proprietary ? SKI_LLDP_NALVO_SET : SKI_LLDP_MED_INVENTORY_SET);
    put_u32(r.block, SKI_LLDP_OFF_INDEX, index);
    std::memcpy(r.block.data() + SKI_LLDP_OFF_INDEX_DATA, text.data(), text.size());
    emit(r);
    return true;
}

bool parse_flag_list(std::string_view word, const char* const* names, size_t n, uint8_t* flags, bool tlv_groups)
{
    std::fill(flags, flags + n, 0);
    if (word == "none")
        return true;
    if (word == "all") {
        std::fill(flags, flags + n, 1);
        return true;
    }
    size_t start = 0;
    while (start <= word.size()) {
        size_t comma = word.find(',', start);
        std::string_view item = word.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        bool found = false;
        for (size_t k = 0; k < n; ++k)
            if (item == names[k]) {
                flags[k] = 1;
                found = true;
            }
        if (!found && tlv_groups && item == "basic") {
            flags[0] = flags[1] = flags[2] = flags[3] = flags[7] = 1;
            found = true;
        }
        if (!found && tlv_groups && item == "dot3") {
            flags[4] = flags[5] = flags[6] = 1;
            found = true;
        }
        if (!found)
            return false;
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return true;
}

bool Parser::configure_port()
{
    std::string pw;
    if (!take(pw, "the ports"))
        return false;
    std::vector<uint32_t> ports;
    if (!parse_ports(pw, ports_, ports, err_)) {
        err_.usage = help_text(split_topic());
        return false;
    }
    if (done())
        return missing("a setting");
    while (!done()) {
        std::string s = w_[i_++];
        std::vector<Request> rs;
        if (s == "mode") {
            std::string m;
            if (!take(m, "the mode"))
                return false;
            uint8_t code = 0;
            for (uint8_t k = 1; k <= 4; ++k)
                if (m == kModeNames[k])
                    code = k;
            if (code == 0)
                return bad("rx, tx, rxtx or disabled is expected");
            for (uint32_t p : ports) {
                Request r = make(SKI_LLDP_PORT_SET);
                put_u8(r.block, SKI_LLDP_OFF_MODE, code);
                put_u32(r.block, SKI_LLDP_OFF_MODE_PORT, p);
                emit(r);
            }
        } else if (s == "tlvs" || s == "med-tlvs") {
            const bool med = s == "med-tlvs";
            std::string list;
            if (!take(list, "the TLV list"))
                return false;
            uint8_t flags[8];
            const size_t n = med ? kMedTlvNames.size() : kTlvNames.size();
            if (!parse_flag_list(list, med ? kMedTlvNames.data() : kTlvNames.data(), n, flags, !med))
                return bad(med ? "not a list of network-policy, location, ext-power, inventory"
                               : "not a list of port-desc, sys-name, sys-desc, sys-capa, mac-phy, link-agg, "
                                 "max-frame-size, mgmt-addr, basic, dot3");
            for (uint32_t p : ports) {
                Request r = make(med ? SKI_LLDP_PORT_MED_TLV_SEL_SET : SKI_LLDP_PORT_TLV_SEL_SET);
                put_u32(r.block, SKI_LLDP_OFF_PORT, p);
                std::memcpy(r.block.data() + SKI_LLDP_OFF_PORT_DATA, flags, n);
                emit(r);
            }
        } else if (s == "pvid-tlv" || s == "med") {
            uint32_t on = 0;
            if (!take_on_off(on, "on or off"))
                return false;
            for (uint32_t p : ports) {
                Request r = make(s == "med" ? SKI_LLDP_PORT_MED_ENABLE_SET : SKI_LLDP_PORT_TLV_PVID_ENABLE_SET);
                put_u32(r.block, SKI_LLDP_OFF_PORT, p);
                put_u32(r.block, SKI_LLDP_OFF_PORT_DATA, on);
                emit(r);
            }
        } else if (s == "vlan-names") {
            std::string list;
            if (!take(list, "the VLAN list"))
                return false;
            std::vector<uint32_t> vlans;
            if (list != "none" && !parse_number_list(list, 1, kVlanMax, vlans))
                return bad("not a list of VLAN IDs from 1 to 4094 (like 1,10-20) or none");
            uint32_t mask[128] = {};
            for (uint32_t v : vlans)
                mask[v / 32] |= 1u << (v % 32);
            for (uint32_t p : ports) {
                Request r = make(SKI_LLDP_PORT_TLV_VLANMASK_SET);
                put_u32(r.block, SKI_LLDP_OFF_PORT, p);
                std::memcpy(r.block.data() + SKI_LLDP_OFF_PORT_DATA, mask, sizeof mask);
                emit(r);
            }
        } else if (s == "med-policies") {
            std::string list;
            if (!take(list, "the policy slots"))
                return false;
            std::vector<uint32_t> slots;
            if (list != "none" && !parse_number_list(list, 0, LLDP_MED_POLICY_NUM - 1, slots))
                return bad("not a list of policy slots from 0 to 31 or none");
            uint32_t bits = 0;
            for (uint32_t k : slots)
                bits |= 1u << k;
            for (uint32_t p : ports) {
                Request r = make(SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET);
                put_u32(r.block, SKI_LLDP_OFF_PORT, p);
                put_u32(r.block, SKI_LLDP_OFF_PORT_DATA, bits);
                emit(r);
            }
        } else if (s == "location") {
            return port_location(ports);
        } else {
            return bad("unknown setting of configure port");
        }
    }
    return true;
}

bool parse_hex(std::string_view s, std::vector<uint8_t>& out)
{
    out.clear();
    std::string digits;
    for (char c : s) {
        if (c == ':' || c == '-')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        digits += c;
    }
    if (digits.empty() || digits.size() % 2 != 0)
        return false;
    for (size_t k = 0; k < digits.size(); k += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(k, 2), nullptr, 16)));
    return true;
}

bool Parser::port_location(const std::vector<uint32_t>& ports)
{
    lldp_med_location_t loc{};
    if (done())
        return missing("none, coordinate, civic or elin");
    if (peek() == "none") {
        ++i_;
        if (!done()) {
            ++i_;
            return bad("nothing may follow none");
        }
    } else {
        bool have[3] = {false, false, false};
        while (!done()) {
            std::string part = w_[i_++];
            if (part == "coordinate") {
                if (have[0])
                    return bad("given twice");
                std::string hex;
                if (!take(hex, "the coordinate LCI in hex"))
                    return false;
                std::vector<uint8_t> o;
                if (!parse_hex(hex.rfind("0x", 0) == 0 ? hex.substr(2) : hex, o) || o.size() != LLDP_MED_COORD_MAX)
                    return bad("a coordinate-based LCI is 16 octets in hex (32 digits)");
                loc.coord_len = LLDP_MED_COORD_MAX;
                std::memcpy(loc.coord, o.data(), o.size());
                have[0] = true;
            } else if (part == "elin") {
                if (have[2])
                    return bad("given twice");
                std::string e;
                if (!take(e, "the ELIN"))
                    return false;
                std::vector<uint8_t> o;
                if (e.rfind("0x", 0) == 0 || e.rfind("0X", 0) == 0) {
                    if (!parse_hex(e.substr(2), o) || o.size() > LLDP_MED_ELIN_MAX)
                        return bad("an ELIN in hex is 1 to 25 octets");
                } else {
                    if (e.size() < 10 || e.size() > LLDP_MED_ELIN_MAX ||
                        !std::all_of(e.begin(), e.end(), [](unsigned char c) { return std::isdigit(c); }))
                        return bad("an ELIN is 10 to 25 digits");
                    o.assign(e.begin(), e.end());
                }
                loc.elin_len = static_cast<uint16_t>(o.size());
                std::memcpy(loc.elin, o.data(), o.size());
                have[2] = true;
            } else if (part == "civic") {
                if (have[1])
                    return bad("given twice");
                CivicAddress a;
                uint64_t v = 0;
                if (!done() && peek() == "what") {
                    ++i_;
                    if (!take_number(0, 2, v, "what (0, 1 or 2)"))
                        return false;
                    a.what = static_cast<uint8_t>(v);
                }
                if (!take(a.country, "the country code"))
                    return false;
                if (a.country.size() != 2 || !std::isalpha(static_cast<unsigned char>(a.country[0])) ||
                    !std::isalpha(static_cast<unsigned char>(a.country[1])))
                    return bad("a country code is two letters (ISO 3166)");
                while (!done() && peek() != "elin" && peek() != "coordinate") {
                    std::string t = w_[i_++];
                    auto type = civic_type_find(t);
                    if (!type)
                        return bad("not a civic address element (city, street, ... or 0-255)");
                    CivicElement e;
                    e.type = *type;
                    if (!take(e.value, "the value of " + t))
                        return false;
                    if (!is_plain_text(e.value))
                        return bad("holds a control character or is not UTF-8");
                    a.elements.push_back(std::move(e));
                }
                size_t len = 0;
                std::string why;
                if (!civic_encode(a, loc.civic, LLDP_MED_CIVIC_MAX, len, why))
                    return fail(why, "");
                loc.civic_len = static_cast<uint16_t>(len);
                have[1] = true;
            } else {
                return bad("coordinate, civic or elin is expected");
            }
        }
    }
    for (uint32_t p : ports) {
        Request r = make(SKI_LLDP_PORT_MED_LOCATION_SET);
        put_u32(r.block, SKI_LLDP_OFF_PORT, p);
        std::memcpy(r.block.data() + SKI_LLDP_OFF_PORT_DATA, &loc, sizeof loc);
        emit(r);
    }
    return true;
}

bool Parser::clear()
{
    std::string what;
    if (!take(what, "neighbors or statistics"))
        return false;
    topic(2);
    if (what == "statistics") {
        if (!done()) {
            ++i_;
            return bad("nothing may follow clear statistics");
        }
        emit(make(SKI_LLDP_STATISTICS_CLEAR));
        return true;
    }
    if (what != "neighbors") {
        topic(1);
        return bad("neighbors or statistics is expected");
    }
    if (done())
        return missing("the ports");
    std::vector<uint32_t> all;
    while (!done()) {
        std::vector<uint32_t> ports;
        if (!parse_ports(w_[i_++], ports_, ports, err_)) {
            err_.usage = help_text(split_topic());
            return false;
        }
        all.insert(all.end(), ports.begin(), ports.end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (uint32_t p : all) {
        Request r = make(SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR);
        put_u32(r.block, SKI_LLDP_OFF_PORT, p);
        put_u8(r.block, SKI_LLDP_OFF_REMOTE_IDX, 0);
        emit(r);
    }
    return true;
}

bool Parser::raw()
{
    uint64_t code = 0;
    if (!take_number(0, 0xFFFFFFFFu, code, "the command code"))
        return false;
    Request r = make(static_cast<uint32_t>(code));
    while (!done()) {
        std::string opt = w_[i_++];
        const uint32_t width = opt == "--u8" ? 1 : opt == "--u16" ? 2 : opt == "--u32" ? 4 : 0;
        if (width == 0 && opt != "--hex" && opt != "--str")
            return bad("unknown option; --u8, --u16, --u32, --hex or --str is expected");
        std::string arg;
        if (!take(arg, "OFF=VALUE after " + opt))
            return false;
        const size_t eq = arg.find('=');
        uint64_t off = 0;
        if (eq == std::string::npos || !parse_number(std::string_view(arg).substr(0, eq), 0, SKI_LLDP_PARAM_SIZE - 1, off))
            return bad("OFF=VALUE with OFF from 0 to 3843 is expected");
        const std::string val = arg.substr(eq + 1);
        if (width > 0) {
            uint64_t v = 0;
            const uint64_t max = width == 4 ? 0xFFFFFFFFull : (1ull << (8 * width)) - 1;
            if (!parse_number(val, 0, max, v))
                return bad("the value is not a number from 0 to " + std::to_string(max));
            if (off + width > SKI_LLDP_PARAM_SIZE)
                return bad("runs past the end of the 3844-octet block");
            if (width == 1)
                put_u8(r.block, static_cast<uint32_t>(off), static_cast<uint8_t>(v));
            else if (width == 2)
                put_u16(r.block, static_cast<uint32_t>(off), static_cast<uint16_t>(v));
            else
                put_u32(r.block, static_cast<uint32_t>(off), static_cast<uint32_t>(v));
        } else if (opt == "--hex") {
            std::vector<uint8_t> o;
            if (!parse_hex(val, o))
                return bad("not an even number of hex digits");
            if (off + o.size() > SKI_LLDP_PARAM_SIZE)
                return bad("runs past the end of the 3844-octet block");
            std::memcpy(r.block.data() + off, o.data(), o.size());
        } else {
            if (off + val.size() + 1 > SKI_LLDP_PARAM_SIZE)
                return bad("the text and its NUL run past the end of the 3844-octet block");
            std::memcpy(r.block.data() + off, val.data(), val.size());
            r.block[off + val.size()] = 0;
        }
    }
    emit(r);
    return true;
}

}  // namespace

// ------------------------------------------------------------------------------------------
// Public functions
// ------------------------------------------------------------------------------------------
std::optional<uint32_t> PortTable::find(std::string_view name) const
{
    for (uint32_t p = 0; p < names_.size(); ++p)
        if (!names_[p].empty() && names_[p] == name)
            return p;
    return std::nullopt;
}

std::string PortTable::name(uint32_t port) const
{
    if (port < names_.size() && !names_[port].empty())
        return names_[port];
    return std::to_string(port);
}

bool parse_number(std::string_view w, uint64_t lo, uint64_t hi, uint64_t& out)
{
    int base = 10;
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        base = 16;
        w.remove_prefix(2);
    }
    if (w.empty() || w.size() > 20)
        return false;
    uint64_t v = 0;
    for (char c : w) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        if (v > (UINT64_MAX - uint64_t(d)) / uint64_t(base))
            return false;
        v = v * uint64_t(base) + uint64_t(d);
    }
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool parse_number_list(std::string_view word, uint32_t lo, uint32_t hi, std::vector<uint32_t>& out)
{
    std::set<uint32_t> s(out.begin(), out.end());
    size_t start = 0;
    while (true) {
        size_t comma = word.find(',', start);
        std::string_view item = word.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        size_t dash = item.find('-');
        uint64_t a = 0, b = 0;
        if (dash == std::string_view::npos) {
            if (!parse_number(item, lo, hi, a))
                return false;
            b = a;
        } else if (!parse_number(item.substr(0, dash), lo, hi, a) || !parse_number(item.substr(dash + 1), lo, hi, b) ||
                   b < a) {
            return false;
        }
        for (uint64_t v = a; v <= b; ++v)
            s.insert(static_cast<uint32_t>(v));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    out.assign(s.begin(), s.end());
    return true;
}

std::string format_number_list(const std::vector<uint32_t>& v)
{
    std::string s;
    for (size_t k = 0; k < v.size();) {
        size_t j = k;
        while (j + 1 < v.size() && v[j + 1] == v[j] + 1)
            ++j;
        if (!s.empty())
            s += ',';
        s += std::to_string(v[k]);
        if (j > k)
            s += (j == k + 1 ? "," : "-") + std::to_string(v[j]);
        k = j + 1;
    }
    return s;
}

bool parse_ports(std::string_view word, const PortResolver& ports, std::vector<uint32_t>& out, ParseError& err)
{
    out.clear();
    const uint32_t n = ports.count();
    std::set<uint32_t> s;
    if (word == "all") {
        for (uint32_t p = 0; p + kTrunkPorts < n; ++p)
            s.insert(p);
    } else {
        // A whole word that is a port name wins, so that names holding commas or dashes work.
        auto whole = ports.find(word);
        if (whole) {
            s.insert(*whole);
        } else {
            size_t start = 0;
            while (true) {
                size_t comma = word.find(',', start);
                std::string_view item =
                    word.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
                if (auto p = ports.find(item)) {
                    s.insert(*p);
                } else {
                    std::vector<uint32_t> nums;
                    if (n == 0 || !parse_number_list(item, 0, n - 1, nums)) {
                        err.word = std::string(item);
                        err.message = "\"" + std::string(item) + "\": no such port" +
                                      (n ? " (a name, or a logical number from 0 to " + std::to_string(n - 1) + ")"
                                         : "");
                        return false;
                    }
                    s.insert(nums.begin(), nums.end());
                }
                if (comma == std::string_view::npos)
                    break;
                start = comma + 1;
            }
        }
    }
    if (s.empty()) {
        err.word = std::string(word);
        err.message = "\"" + std::string(word) + "\": no ports";
        return false;
    }
    out.assign(s.begin(), s.end());
    return true;
}

bool split_line(std::string_view line, std::vector<std::string>& words, ParseError& err)
{
    words.clear();
    size_t k = 0;
    while (k < line.size() && std::isspace(static_cast<unsigned char>(line[k])))
        ++k;
    if (k < line.size() && line[k] == '#')
        return true;
    std::string cur;
    bool in_word = false;
    while (k < line.size()) {
        char c = line[k];
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (in_word)
                words.push_back(std::move(cur));
            cur.clear();
            in_word = false;
            ++k;
        } else if (c == '"' || c == '\'') {
            const char q = c;
            in_word = true;
            ++k;
            bool closed = false;
            while (k < line.size()) {
                char d = line[k++];
                if (d == q) {
                    closed = true;
                    break;
                }
                if (q == '"' && d == '\\' && k < line.size())
                    d = line[k++];
                cur += d;
            }
            if (!closed) {
                err.message = "a quote is not closed";
                err.word.clear();
                err.usage.clear();
                return false;
            }
        } else {
            in_word = true;
            cur += c;
            ++k;
        }
    }
    if (in_word)
        words.push_back(std::move(cur));
    return true;
}

size_t text_char_len(std::string_view s, size_t k)
{
    if (k >= s.size())
        return 0;
    const auto c = static_cast<unsigned char>(s[k]);
    if (c < 0x80)
        return c < 0x20 || c == 0x7F ? 0 : 1;
    const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || s.size() - k < n)
        return 0;
    for (size_t j = 1; j < n; ++j)
        if ((static_cast<unsigned char>(s[k + j]) & 0xC0) != 0x80)
            return 0;
    const auto c1 = static_cast<unsigned char>(s[k + 1]);
    // Overlong forms, UTF-16 surrogates, beyond U+10FFFF, and the C1 controls U+0080..U+009F.
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F) ||
        (c == 0xC2 && c1 < 0xA0))
        return 0;
    return n;
}

bool is_plain_text(std::string_view s)
{
    for (size_t k = 0; k < s.size();) {
        const size_t n = text_char_len(s, k);
        if (n == 0)
            return false;
        k += n;
    }
    return true;
}

std::string quote_word(std::string_view w)
{
    bool plain = !w.empty();
    for (unsigned char c : w)
        if (std::isspace(c) || c == '"' || c == '\'' || c == '\\' || c == '#')
            plain = false;
    if (plain)
        return std::string(w);
    std::string s = "\"";
    for (char c : w) {
        if (c == '"' || c == '\\')
            s += '\\';
        s += c;
    }
    return s + "\"";
}

bool parse_words(const std::vector<std::string>& words, const PortResolver& ports, ParseResult& out, ParseError& err)
{
    Parser p(words, ports, out, err);
    if (p.run())
        return true;
    out.requests.clear();
    return false;
}

bool parse_line(std::string_view line, const PortResolver& ports, ParseResult& out, ParseError& err)
{
    std::vector<std::string> words;
    out = ParseResult{};
    if (!split_line(line, words, err))
        return false;
    return parse_words(words, ports, out, err);
}

bool parse_text(std::string_view text, std::string_view path, const PortResolver& ports, std::vector<FileRequest>& out,
                std::string& err)
{
    out.clear();
    uint32_t n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? text.size() : nl + 1;
        ++n;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ParseResult r;
        ParseError e;
        const std::string where = std::string(path) + ":" + std::to_string(n) + ": ";
        if (line.find('\0') != std::string_view::npos) {
            err = where + "the line holds a NUL character";
            out.clear();
            return false;
        }
        if (!parse_line(line, ports, r, e)) {
            err = where + e.message;
            out.clear();
            return false;
        }
        if (r.kind == LineKind::kHelp) {
            err = where + "help is not a configuration command";
            out.clear();
            return false;
        }
        if (out.size() + r.requests.size() > kMaxFileRequests) {
            err = where + "the file asks for more than " + std::to_string(kMaxFileRequests) + " commands";
            out.clear();
            return false;
        }
        for (const auto& q : r.requests)
            out.push_back({n, q});
    }
    return true;
}

const char* mode_name(uint32_t mode) { return mode >= 1 && mode <= 4 ? kModeNames[mode] : nullptr; }
const char* app_name(uint32_t app) { return app >= 1 && app <= 8 ? kAppNames[app] : nullptr; }
const char* disable_action_name(uint32_t v) { return v < 3 ? kDisableActions[v] : nullptr; }
const char* inventory_key(uint32_t index)
{
    return index >= kInventoryFirst && index < kInventoryFirst + std::size(kInventoryKeys)
               ? kInventoryKeys[index - kInventoryFirst]
               : nullptr;
}
const char* proprietary_key(uint32_t index)
{
    return index >= kProprietaryFirst && index < kProprietaryFirst + std::size(kProprietaryKeys)
               ? kProprietaryKeys[index - kProprietaryFirst]
               : nullptr;
}

// ------------------------------------------------------------------------------------------
// get: the read commands by name
// ------------------------------------------------------------------------------------------
const std::array<ReadCommand, 22> kReadCommands = {{
    {"enable", SKI_LLDP_ENABLE_GET, ReadTarget::kAgent},
    {"port-mode", SKI_LLDP_PORT_GET, ReadTarget::kPort},
    {"local", SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, ReadTarget::kPort},
    {"med-local", SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET, ReadTarget::kPort},
    {"neighbor", SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, ReadTarget::kPort},
    {"med-neighbor", SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, ReadTarget::kPort},
    {"overload", SKI_LLDP_PORT_TLV_OVERLOAD_GET, ReadTarget::kPort},
    {"statistics", SKI_LLDP_STATISTIC_GET, ReadTarget::kAgent},
    {"port-entry", SKI_LLDP_PORT_ENTRY_GET, ReadTarget::kPort},
    {"disable-action", SKI_LLDP_DISABLE_ACTION_GET, ReadTarget::kAgent},
    {"tlv-select", SKI_LLDP_PORT_TLV_SEL_GET, ReadTarget::kPort},
    {"pvid-tlv", SKI_LLDP_PORT_TLV_PVID_ENABLE_GET, ReadTarget::kPort},
    {"vlan-mask", SKI_LLDP_PORT_TLV_VLANMASK_GET, ReadTarget::kPort},
    {"tx-delay", SKI_LLDP_TX_DELAY_GET, ReadTarget::kAgent},
    {"fast-start-count", SKI_LLDP_MED_FAST_REPEAT_COUNT_GET, ReadTarget::kAgent},
    {"med-policy", SKI_LLDP_MED_NETWORK_POLICY_GET, ReadTarget::kSlot},
    {"auto-voice-policy", SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET, ReadTarget::kAgent},
    {"med-tlv-select", SKI_LLDP_PORT_MED_TLV_SEL_GET, ReadTarget::kPort},
    {"med-enable", SKI_LLDP_PORT_MED_ENABLE_GET, ReadTarget::kPort},
    {"med-policy-bind", SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET, ReadTarget::kPort},
    {"med-location", SKI_LLDP_PORT_MED_LOCATION_GET, ReadTarget::kPort},
    {"change-time", SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, ReadTarget::kAgent},
}};

namespace {

// One row per read code, in the multiplexer's order.
constexpr bool read_rows_ok()
{
    size_t reads = 0;
    for (const auto& c : kSkiLldpCommands) {
        if (c.dir != SKI_LLDP_DIR_READ)
            continue;
        if (reads >= 22 || c.code != SKI_LLDP_ENABLE_GET + reads)
            return false;
        ++reads;
    }
    return reads == 22;
}
static_assert(read_rows_ok());

}  // namespace

const ReadCommand* read_command(std::string_view name)
{
    for (const auto& c : kReadCommands)
        if (name == c.name)
            return &c;
    const std::string n(name);
    if (const ski_lldp_cmd_info_t* row = ski_lldp_cmd_find_name(n.c_str()); row && row->dir == SKI_LLDP_DIR_READ)
        return &kReadCommands[row->code - SKI_LLDP_ENABLE_GET];
    return nullptr;
}

bool parse_get(const std::vector<std::string>& words, const PortResolver& ports, std::vector<Request>& out,
               ParseError& err)
{
    out.clear();
    err = ParseError{};
    auto fail = [&](const std::string& word, const std::string& why) {
        err.word = word;
        err.message = word.empty() ? why : "\"" + word + "\": " + why;
        err.usage = help_text({"get"});
        return false;
    };
    if (words.size() < 2)
        return fail("", "get: what to read is missing");
    const ReadCommand* c = read_command(words[1]);
    if (!c)
        return fail(words[1], "not a read command (get --help lists them)");
    const std::string head = "get " + words[1];
    if (c->target == ReadTarget::kAgent) {
        if (words.size() > 2)
            return fail(words[2], head + " takes nothing more");
        out.push_back(make(c->code));
        return true;
    }
    const bool slots = c->target == ReadTarget::kSlot;
    if (words.size() < 3)
        return fail("", head + ": the " + (slots ? "slots are" : "ports are") + " missing");
    std::vector<uint32_t> all;
    for (size_t k = 2; k < words.size(); ++k) {
        if (slots) {
            if (words[k] == "all") {
                for (uint32_t v = 0; v < LLDP_MED_POLICY_NUM; ++v)
                    all.push_back(v);
            } else if (!parse_number_list(words[k], 0, LLDP_MED_POLICY_NUM - 1, all)) {
                return fail(words[k], "not a list of slots from 0 to 31");
            }
            continue;
        }
        std::vector<uint32_t> one;
        if (!parse_ports(words[k], ports, one, err)) {
            err.usage = help_text({"get"});
            return false;
        }
        all.insert(all.end(), one.begin(), one.end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    // Port mode reads the port at 4, after the mode octet; the others at 0. The neighbor views
    // read a slot index at 4 too: a port owns slot 0 only.
    const uint32_t off = slots ? SKI_LLDP_OFF_INDEX : c->code == SKI_LLDP_PORT_GET ? SKI_LLDP_OFF_MODE_PORT : SKI_LLDP_OFF_PORT;
    for (uint32_t v : all) {
        Request r = make(c->code);
        put_u32(r.block, off, v);
        out.push_back(r);
    }
    return true;
}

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
           "  show change-time                      when the neighbor table last changed\n"
           "  show running-config                   the configuration as commands\n"
           "  get NAME [PORT...|SLOT...]            one read command by name\n"
           "  watch                                 follow neighbors as they come and go\n"
           "  configure lldp ...                    agent-wide settings\n"
           "  configure port PORTS ...              per-port settings\n"
           "  configure med ...                     LLDP-MED settings, policies, inventory\n"
           "  configure proprietary KEY TEXT        the proprietary TLV's strings\n"
           "  clear neighbors PORTS                 forget neighbors\n"
           "  clear statistics                      zero the counters\n"
           "  raw CODE [OPTIONS]                    one multiplexer command by number\n"
           "add --help to any command for its details\n";
}

// ------------------------------------------------------------------------------------------
// Requests back to words
// ------------------------------------------------------------------------------------------
namespace {

std::string raw_line(const Request& r)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", r.code);
    std::string s = std::string("raw ") + code;
    // The octets that are not zero, in runs, so that the line stays short.
    size_t k = 0;
    while (k < r.block.size()) {
        if (r.block[k] == 0) {
            ++k;
            continue;
        }
        size_t j = k;
        while (j < r.block.size() && (r.block[j] != 0 || (j + 1 < r.block.size() && r.block[j + 1] != 0)))
            ++j;
        s += " --hex " + std::to_string(k) + "=";
        for (size_t q = k; q < j; ++q) {
            char h[3];
            std::snprintf(h, sizeof h, "%02x", r.block[q]);
            s += h;
        }
        k = j;
    }
    return s;
}

std::string flag_list(const uint8_t* flags, const char* const* names, size_t n)
{
    std::string s;
    size_t on = 0;
    for (size_t k = 0; k < n; ++k)
        if (flags[k] == 1) {
            if (!s.empty())
                s += ',';
            s += names[k];
            ++on;
        }
    if (on == 0)
        return "none";
    if (on == n)
        return "all";
    return s;
}

bool flags_plain(const uint8_t* flags, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        if (flags[k] > 1)
            return false;
    return true;
}

std::string text_at(const Block& b, uint32_t off)
{
    const char* p = reinterpret_cast<const char*>(b.data() + off);
    return std::string(p, strnlen(p, b.size() - off));
}

std::string hex(const uint8_t* p, size_t n)
{
    std::string s;
    for (size_t k = 0; k < n; ++k) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", p[k]);
        s += h;
    }
    return s;
}

// The words of one request, or empty when the language has none for it (the request then goes
// out as a raw line). Each result is checked by parsing it back, so it never says something
// else than the request.
std::string words_of(const Request& r, const PortResolver& ports)
{
    const Block& b = r.block;
    const uint32_t v32 = get_u32(b, 0);
    const uint32_t port = get_u32(b, SKI_LLDP_OFF_PORT);
    auto port_word = [&](uint32_t p) { return quote_word(ports.name(p)); };
    switch (r.code) {
    case SKI_LLDP_ENABLE_SET:
        return v32 <= 1 ? std::string("configure lldp ") + (v32 ? "on" : "off") : "";
    case SKI_LLDP_PORT_SET: {
        const char* m = mode_name(b[SKI_LLDP_OFF_MODE]);
        return m ? "configure port " + port_word(get_u32(b, SKI_LLDP_OFF_MODE_PORT)) + " mode " + m : "";
    }
    case SKI_LLDP_HOLDTIME_SET:
        return "configure lldp hold-multiplier " + std::to_string(b[0]);
    case SKI_LLDP_TX_INTERVAL_SET:
        return "configure lldp tx-interval " + std::to_string(v32);
    case SKI_LLDP_REINIT_DELAY_SET:
        return "configure lldp reinit-delay " + std::to_string(b[0]);
    case SKI_LLDP_STATISTICS_CLEAR:
        return "clear statistics";
    case SKI_LLDP_DISABLE_ACTION_SET: {
        const char* a = disable_action_name(v32);
        return a ? std::string("configure lldp disable-action ") + a : "";
    }
    case SKI_LLDP_PORT_TLV_SEL_SET:
    case SKI_LLDP_PORT_MED_TLV_SEL_SET: {
        const bool med = r.code == SKI_LLDP_PORT_MED_TLV_SEL_SET;
        const size_t n = med ? kMedTlvNames.size() : kTlvNames.size();
        const uint8_t* f = b.data() + SKI_LLDP_OFF_PORT_DATA;
        if (!flags_plain(f, n))
            return "";
        return "configure port " + port_word(port) + (med ? " med-tlvs " : " tlvs ") +
               flag_list(f, med ? kMedTlvNames.data() : kTlvNames.data(), n);
    }
    case SKI_LLDP_PORT_TLV_PVID_ENABLE_SET:
    case SKI_LLDP_PORT_MED_ENABLE_SET: {
        const uint32_t v = get_u32(b, SKI_LLDP_OFF_PORT_DATA);
        if (v > 1)
            return "";
        return "configure port " + port_word(port) +
               (r.code == SKI_LLDP_PORT_MED_ENABLE_SET ? " med " : " pvid-tlv ") + (v ? "on" : "off");
    }
    case SKI_LLDP_PORT_TLV_VLANMASK_SET: {
        std::vector<uint32_t> vlans;
        for (uint32_t v = 0; v < 4096; ++v)
            if (get_u32(b, SKI_LLDP_OFF_PORT_DATA + 4 * (v / 32)) & (1u << (v % 32))) {
                if (v == 0 || v > kVlanMax)
                    return "";
                vlans.push_back(v);
            }
        return "configure port " + port_word(port) + " vlan-names " + (vlans.empty() ? "none" : format_number_list(vlans));
    }
    case SKI_LLDP_TX_DELAY_SET:
        return "configure lldp tx-delay " + std::to_string(get_u16(b, 0));
    case SKI_LLDP_MED_FAST_REPEAT_COUNT_SET:
        return "configure med fast-start-count " + std::to_string(b[0]);
    case SKI_LLDP_MED_NETWORK_POLICY_SET: {
        lldp_med_policy_t p;
        std::memcpy(&p, b.data() + SKI_LLDP_OFF_INDEX_DATA, sizeof p);
        std::string s = "configure med policy " + std::to_string(v32);
        if (p.valid != 1)
            return s + " none";
        const char* a = app_name(p.app_type);
        if (!a)
            return "";
        s += std::string(" application ") + a + " vlan " + std::to_string(p.vlan_id) + " priority " +
             std::to_string(p.priority) + " dscp " + std::to_string(p.dscp) + (p.tagged == 1 ? " tagged" : " untagged");
        return s;
    }
    case SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET:
        return v32 <= 1 ? std::string("configure med auto-voice-policy ") + (v32 ? "on" : "off") : "";
    case SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET: {
        const uint32_t bits = get_u32(b, SKI_LLDP_OFF_PORT_DATA);
        std::vector<uint32_t> slots;
        for (uint32_t k = 0; k < 32; ++k)
            if (bits & (1u << k))
                slots.push_back(k);
        return "configure port " + port_word(port) + " med-policies " + (slots.empty() ? "none" : format_number_list(slots));
    }
    case SKI_LLDP_PORT_MED_LOCATION_SET: {
        lldp_med_location_t loc;
        std::memcpy(&loc, b.data() + SKI_LLDP_OFF_PORT_DATA, sizeof loc);
        std::string s = "configure port " + port_word(port) + " location";
        if (loc.coord_len == 0 && loc.civic_len == 0 && loc.elin_len == 0)
            return s + " none";
        if (loc.coord_len != 0) {
            if (loc.coord_len != LLDP_MED_COORD_MAX)
                return "";
            s += " coordinate " + hex(loc.coord, loc.coord_len);
        }
        if (loc.civic_len != 0) {
            CivicAddress a;
            if (loc.civic_len > LLDP_MED_CIVIC_MAX || !civic_decode(loc.civic, loc.civic_len, a))
                return "";
            s += " civic what " + std::to_string(a.what) + " " + quote_word(a.country);
            for (const auto& e : a.elements) {
                const char* name = civic_type_name(e.type);
                s += " " + (name ? std::string(name) : std::to_string(e.type)) + " " + quote_word(e.value);
            }
        }
        if (loc.elin_len != 0) {
            if (loc.elin_len > LLDP_MED_ELIN_MAX)
                return "";
            const std::string digits(reinterpret_cast<const char*>(loc.elin), loc.elin_len);
            const bool plain = digits.size() >= 10 &&
                               std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); });
            s += " elin " + (plain ? digits : "0x" + hex(loc.elin, loc.elin_len));
        }
        return s;
    }
    case SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR:
        return b[SKI_LLDP_OFF_REMOTE_IDX] == 0 ? "clear neighbors " + port_word(port) : "";
    case SKI_LLDP_MED_INVENTORY_SET:
    case SKI_LLDP_NALVO_SET: {
        const bool inv = r.code == SKI_LLDP_MED_INVENTORY_SET;
        const char* key = inv ? inventory_key(v32) : proprietary_key(v32);
        if (!key)
            return "";
        return std::string(inv ? "configure med inventory " : "configure proprietary ") + key + " " +
               quote_word(text_at(b, SKI_LLDP_OFF_INDEX_DATA));
    }
    default:
        return "";
    }
}

// The octets of a request that its command reads; the rest are ignored by the agent.
size_t used_octets(uint32_t code)
{
    switch (code) {
    case SKI_LLDP_ENABLE_SET:
    case SKI_LLDP_TX_INTERVAL_SET:
    case SKI_LLDP_DISABLE_ACTION_SET:
    case SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET:
        return 4;
    case SKI_LLDP_HOLDTIME_SET:
    case SKI_LLDP_REINIT_DELAY_SET:
    case SKI_LLDP_MED_FAST_REPEAT_COUNT_SET:
        return 1;
    case SKI_LLDP_TX_DELAY_SET:
        return 2;
    case SKI_LLDP_STATISTICS_CLEAR:
        return 0;
    case SKI_LLDP_PORT_SET:
    case SKI_LLDP_PORT_TLV_PVID_ENABLE_SET:
    case SKI_LLDP_PORT_MED_ENABLE_SET:
    case SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET:
        return 8;
    case SKI_LLDP_PORT_TLV_SEL_SET:
        return 12;
    case SKI_LLDP_PORT_MED_TLV_SEL_SET:
        return 8;
    case SKI_LLDP_PORT_TLV_VLANMASK_SET:
        return 4 + 512;
    case SKI_LLDP_MED_NETWORK_POLICY_SET:
        return 4 + 48;
    case SKI_LLDP_PORT_MED_LOCATION_SET:
        return 4 + 210;
    case SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR:
        return 5;
    default:
        return SKI_LLDP_PARAM_SIZE;
    }
}

bool same_effect(const Request& a, const Request& b)
{
    if (a.code != b.code)
        return false;
    if (a.code == SKI_LLDP_MED_INVENTORY_SET || a.code == SKI_LLDP_NALVO_SET)
        return get_u32(a.block, 0) == get_u32(b.block, 0) && text_at(a.block, 4) == text_at(b.block, 4);
    const size_t n = used_octets(a.code);
    return std::equal(a.block.begin(), a.block.begin() + n, b.block.begin());
}

}  // namespace

std::string format_request(const Request& r, const PortResolver& ports)
{
    std::string s = words_of(r, ports);
    if (!s.empty()) {
        ParseResult back;
        ParseError e;
        if (parse_line(s, ports, back, e) && back.requests.size() == 1 && same_effect(back.requests[0], r))
            return s;
    }
    return raw_line(r);
}

}  // namespace l2g::cmdlang
