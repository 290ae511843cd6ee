// The parser: the words of a write command (configure, clear, raw) to its requests, and whole
// startup files.
#include "cmdlang/cmdlang.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

#include "cmdlang/civic.h"
#include "cmdlang/coordinates.h"
#include "cmdlang/cmdlang_internal.h"

namespace l2g::cmdlang {

const char* system_field_name(SystemField f)
{
    switch (f) {
    case SystemField::kName: return "name";
    case SystemField::kDescription: return "description";
    case SystemField::kLocation: return "location";
    case SystemField::kMgmtAddress: return "mgmt-address";
    }
    return "?";
}

using namespace detail;

namespace {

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

    // Degrees as "51.5074", "-0.1278" or with the hemisphere's letter, "0.1278W".
    static bool degrees(const std::string& w, const char* letters, double& out)
    {
        if (w.empty() || w.size() > 32)
            return false;
        std::string num = w;
        double sign = 1;
        const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(num.back())));
        if (last == letters[0] || last == letters[1]) {
            sign = last == letters[1] ? -1 : 1;
            num.pop_back();
            if (num.empty() || num[0] == '-' || num[0] == '+')
                return false;
        }
        // Only a plain decimal: no hex, exponents, infinities.
        if (num.find_first_not_of("+-0123456789.") != std::string::npos)
            return false;
        char* end = nullptr;
        const double v = std::strtod(num.c_str(), &end);
        if (end == num.c_str() || *end != '\0')
            return false;
        out = sign * v;
        return true;
    }
    bool take_degrees(double& v, const char* letters, const std::string& what)
    {
        std::string word;
        if (!take(word, what))
            return false;
        if (!degrees(word, letters, v))
            return bad("not a number of degrees");
        return true;
    }
    static constexpr const char* kDatumWords[] = {"", "wgs84", "nad83-navd88", "nad83-mllw"};

    bool configure();
    bool configure_lldp();
    bool configure_med();
    bool configure_policy(const ski_lldp_cmd_t& c);
    bool configure_inventory(const ski_lldp_cmd_t& c);
    bool configure_port();
    bool port_location(const ski_lldp_cmd_t& c, const std::vector<uint32_t>& ports);
    bool configure_system(bool no);
    bool clear();
    bool raw();

    void emit(const Request& r) { out_.requests.push_back(r); }

    std::vector<std::string> w_;   // the words, keywords written out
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
    if (!expand_keywords(w_, err_))
        return false;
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
    if (cmd == "no") {
        // Only "no configure system FIELD": the value of the host and the platform file again.
        std::string next;
        if (!take(next, "configure system FIELD"))
            return false;
        if (next != "configure")
            return bad("only \"no configure system FIELD\" is known");
        topic(2);
        std::string what;
        if (!take(what, "system"))
            return false;
        if (what != "system")
            return bad("only \"no configure system FIELD\" is known");
        topic(3);
        return configure_system(true);
    }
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
    if (what == "system")
        return configure_system(false);
    if (const ski_lldp_cmd_t* c = row_of("configure", what); c && c->in_kind == SKI_LLDP_REC_STRING)
        return configure_inventory(*c);
    topic(1);
    return bad("unknown; lldp, port, med or proprietary is expected");
}

bool Parser::configure_lldp()
{
    if (done())
        return missing("a setting");
    while (!done()) {
        std::string s = w_[i_++];
        // enable and disable stand for on and off.
        const ski_lldp_cmd_t* c = row_of("configure lldp", s == "enable" ? "on" : s == "disable" ? "off" : s);
        if (!c)
            return bad("unknown setting of configure lldp");
        uint64_t v = 0;
        switch (c->code) {
        case SKI_LLDP_ENABLE_SET:
            v = s == "on" || s == "enable" ? 1 : 0;
            break;
        case SKI_LLDP_TX_INTERVAL_SET:
            if (!take_number(1, kTxIntervalMax, v, "the transmit interval"))
                return false;
            break;
        case SKI_LLDP_HOLDTIME_SET:
            if (!take_number(1, kHoldMax, v, "the hold multiplier"))
                return false;
            break;
        case SKI_LLDP_REINIT_DELAY_SET:
            if (!take_number(0, 255, v, "the reinit delay"))
                return false;
            break;
        case SKI_LLDP_TX_DELAY_SET:
            if (!take_number(0, 65535, v, "the transmit delay"))
                return false;
            break;
        case SKI_LLDP_DISABLE_ACTION_SET: {
            std::string a;
            if (!take(a, "the disable action"))
                return false;
            v = 3;
            for (uint32_t k = 0; k < 3; ++k)
                if (a == kDisableActions[k])
                    v = k;
            if (v == 3)
                return bad("filter, flood or flood-untagged is expected");
            break;
        }
        default:
            return bad("unknown setting of configure lldp");
        }
        Request r = make(*c);
        put_value(r, *c, static_cast<uint32_t>(v));
        emit(r);
    }
    return true;
}

bool Parser::configure_med()
{
    if (done())
        return missing("a setting");
    while (!done()) {
        std::string s = w_[i_++];
        const ski_lldp_cmd_t* c = row_of("configure med", s);
        if (!c)
            return bad("unknown setting of configure med");
        if (c->in_kind == SKI_LLDP_REC_MED_POLICY) {
            topic(3);
            return configure_policy(*c);
        }
        if (c->in_kind == SKI_LLDP_REC_STRING) {
            topic(3);
            return configure_inventory(*c);
        }
        uint64_t v = 0;
        switch (c->code) {
        case SKI_LLDP_MED_FAST_REPEAT_COUNT_SET:
            if (!take_number(0, 255, v, "the fast start count"))
                return false;
            break;
        case SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET: {
            uint32_t on = 0;
            if (!take_on_off(on, "on or off"))
                return false;
            v = on;
            break;
        }
        default:
            return bad("unknown setting of configure med");
        }
        Request r = make(*c);
        put_value(r, *c, static_cast<uint32_t>(v));
        emit(r);
    }
    return true;
}

bool Parser::configure_policy(const ski_lldp_cmd_t& c)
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
    Request r = make(c, static_cast<uint32_t>(slot));
    put_record(r, c, &p, sizeof p);
    emit(r);
    return true;
}

bool Parser::configure_inventory(const ski_lldp_cmd_t& c)
{
    const bool proprietary = c.code == SKI_LLDP_NALVO_SET;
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
    Request r = make(c, index);
    put_record(r, c, text.data(), text.size());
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
        const ski_lldp_cmd_t* c = row_of("configure port", s);
        if (!c)
            return bad("unknown setting of configure port");
        // Records have one form each; numbers are the command's own.
        const uint8_t kind = c->in_kind;
        if (kind == SKI_LLDP_REC_MED_LOCATION)
            return port_location(*c, ports);
        if (c->code == SKI_LLDP_PORT_SET) {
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
                Request r = make(*c, p);
                put_value(r, *c, code);
                emit(r);
            }
        } else if (kind == SKI_LLDP_REC_TLV_SEL || kind == SKI_LLDP_REC_MED_TLV_SEL) {
            const bool med = kind == SKI_LLDP_REC_MED_TLV_SEL;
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
                Request r = make(*c, p);
                put_record(r, *c, flags, n);
                emit(r);
            }
        } else if (c->code == SKI_LLDP_PORT_TLV_PVID_ENABLE_SET || c->code == SKI_LLDP_PORT_MED_ENABLE_SET) {
            uint32_t on = 0;
            if (!take_on_off(on, "on or off"))
                return false;
            for (uint32_t p : ports) {
                Request r = make(*c, p);
                put_value(r, *c, on);
                emit(r);
            }
        } else if (kind == SKI_LLDP_REC_VLAN_MASK) {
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
                Request r = make(*c, p);
                put_record(r, *c, mask, sizeof mask);
                emit(r);
            }
        } else if (c->code == SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET) {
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
                Request r = make(*c, p);
                put_value(r, *c, bits);
                emit(r);
            }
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

bool Parser::port_location(const ski_lldp_cmd_t& c, const std::vector<uint32_t>& ports)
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
                if (!take(hex, "the coordinates (LATITUDE LONGITUDE, or the LCI in hex)"))
                    return false;
                std::vector<uint8_t> o;
                Coordinates c;
                // The LCI in hex first: 32 digits are never a latitude.
                const bool lci_hex =
                    parse_hex(hex.rfind("0x", 0) == 0 ? hex.substr(2) : hex, o) && o.size() == LLDP_MED_COORD_MAX;
                if (!lci_hex && !degrees(hex, "NS", c.latitude))
                    return bad("coordinates are LATITUDE LONGITUDE (51.5074 -0.1278, or 51.5074N 0.1278W) or "
                               "the LCI as 16 octets in hex (32 digits)");
                if (!lci_hex) {
                    if (!take_degrees(c.longitude, "EW", "the longitude"))
                        return false;
                    while (!done() && (peek() == "altitude" || peek() == "floor" || peek() == "datum")) {
                        const std::string k = w_[i_++];
                        std::string v;
                        if (!take(v, k == "datum" ? "the datum" : "the " + k))
                            return false;
                        if (k == "datum") {
                            c.datum = 0;
                            for (uint8_t d = 1; d <= 3; ++d)
                                if (v == kDatumWords[d])
                                    c.datum = d;
                            if (c.datum == 0)
                                return bad("wgs84, nad83-navd88 or nad83-mllw is expected");
                        } else {
                            char* end = nullptr;
                            c.altitude = std::strtod(v.c_str(), &end);
                            if (v.empty() || *end != '\0' || v.find_first_not_of("+-0123456789.") != std::string::npos)
                                return bad("not a number");
                            c.altitude_type = k == "floor" ? 2 : 1;
                        }
                    }
                    uint8_t lci[kCoordinatesLen];
                    std::string why;
                    if (!coordinates_encode(c, lci, why))
                        return fail("\"" + hex + "\": " + why, hex);
                    o.assign(lci, lci + sizeof lci);
                }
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
        Request r = make(c, p);
        put_record(r, c, &loc, sizeof loc);
        emit(r);
    }
    return true;
}

bool Parser::configure_system(bool no)
{
    std::string word;
    if (!take(word, "the field (name, description, location, mgmt-address)"))
        return false;
    Request r;
    r.kind = RequestKind::kSystem;
    if (word == "name")
        r.field = SystemField::kName;
    else if (word == "description")
        r.field = SystemField::kDescription;
    else if (word == "location")
        r.field = SystemField::kLocation;
    else if (word == "mgmt-address")
        r.field = SystemField::kMgmtAddress;
    else
        return bad("unknown; name, description, location or mgmt-address is expected");
    if (no) {
        if (!done()) {
            ++i_;
            return bad("nothing follows the field of \"no configure system\"");
        }
        emit(r);
        return true;
    }
    std::string text;
    if (!take(text, r.field == SystemField::kMgmtAddress ? "the IPv4 address (A.B.C.D) or default"
                                                        : "the text (or default)"))
        return false;
    if (!done()) {
        ++i_;
        return bad("one word is expected: quote a text with blanks");
    }
    if (text == "default") {
        emit(r);
        return true;
    }
    if (r.field == SystemField::kMgmtAddress) {
        in_addr a{};
        if (inet_pton(AF_INET, text.c_str(), &a) != 1)
            return bad("not an IPv4 address (A.B.C.D)");
    } else {
        if (text.empty())
            return bad("an empty text; default gives the host's value again");
        // A TLV's information string takes at most 255 octets.
        if (text.size() > 255)
            return bad("longer than 255 octets");
        if (!is_plain_text(text))
            return bad("holds a control character or is not UTF-8");
    }
    r.set = true;
    r.text = text;
    emit(r);
    return true;
}

bool Parser::clear()
{
    std::string what;
    if (!take(what, "neighbors or statistics"))
        return false;
    topic(2);
    const ski_lldp_cmd_t* c = row_of("clear", what);
    if (!c) {
        topic(1);
        return bad("neighbors or statistics is expected");
    }
    if (c->target == SKI_LLDP_TARGET_AGENT) {
        if (!done()) {
            ++i_;
            return bad("nothing may follow clear " + what);
        }
        emit(make(*c));
        return true;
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
        // Neighbor index 0, the one a port holds.
        Request r = make(*c, p);
        put_value(r, *c, 0);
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
    // A number stands for a logical port only where no port has it as its name; else the range
    // of that one number, which is no name, says the port.
    const std::string number = std::to_string(port);
    const auto named = find(number);
    return named && *named != port ? number + "-" + number : number;
}

namespace {

// "ports 0-19, trunk slots 20-27": the numbers of the non-trunk ports and of the trunk slots.
std::string port_ranges(uint32_t n)
{
    auto range = [](uint32_t a, uint32_t b) { return a == b ? std::to_string(a) : std::to_string(a) + "-" + std::to_string(b); };
    const uint32_t trunks = n < kTrunkPorts ? n : kTrunkPorts;
    std::string s;
    if (n > trunks)
        s = (n - trunks == 1 ? "port " : "ports ") + range(0, n - trunks - 1);
    if (trunks)
        s += (s.empty() ? "" : ", ") + std::string(trunks == 1 ? "trunk slot " : "trunk slots ") + range(n - trunks, n - 1);
    return s;
}

}  // namespace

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
                                      (n ? " (a name, or a logical number: " + port_ranges(n) + ")" : "");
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

}  // namespace l2g::cmdlang
