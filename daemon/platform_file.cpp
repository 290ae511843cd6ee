#include "daemon/platform_file.h"

#include <arpa/inet.h>

#include <fstream>
#include <set>
#include <sstream>
#include <toml++/toml.h>

#include "api/l2g_hex.h"

namespace l2g {

namespace {

// Thrown inside the loader only; becomes the one error message.
struct LoadError {
    uint32_t line;
    std::string key;
    std::string what;
};

// A text from the file as quoted in a message: cut where it would swamp the message.
std::string shown(const std::string& s, size_t max)
{
    return s.size() <= max ? s : s.substr(0, max) + "...";
}

uint32_t line_of(const toml::node& n) { return static_cast<uint32_t>(n.source().begin.line); }

[[noreturn]] void fail(const toml::node& n, const std::string& key, const std::string& what)
{
    throw LoadError{line_of(n), key, what};
}

class Table {
public:
    Table(const toml::table& t, std::string prefix) : t_(t), prefix_(std::move(prefix)) {}

    // Every key of the table must be one of `allowed`.
    void only(std::initializer_list<const char*> allowed) const
    {
        for (const auto& [k, v] : t_) {
            bool ok = false;
            for (const char* a : allowed)
                ok = ok || k.str() == a;
            if (!ok)
                fail(v, key(std::string(k.str())), "unknown key");
        }
    }

    std::string key(const std::string& k) const { return prefix_.empty() ? k : prefix_ + "." + k; }
    const toml::node* get(const char* k) const { return t_.get(k); }
    const toml::table& raw() const { return t_; }

    std::optional<std::string> str(const char* k, size_t max_len) const
    {
        const toml::node* n = t_.get(k);
        if (n == nullptr)
            return std::nullopt;
        auto v = n->value<std::string>();
        if (!n->is_string() || !v)
            fail(*n, key(k), "must be a string");
        if (v->size() > max_len)
            fail(*n, key(k), "is longer than " + std::to_string(max_len) + " characters");
        return v;
    }

    std::optional<uint32_t> uint(const char* k, uint64_t lo, uint64_t hi) const
    {
        const toml::node* n = t_.get(k);
        if (n == nullptr)
            return std::nullopt;
        if (!n->is_integer())
            fail(*n, key(k), "must be an integer");
        int64_t v = n->as_integer()->get();
        if (v < 0 || static_cast<uint64_t>(v) < lo || static_cast<uint64_t>(v) > hi)
            fail(*n, key(k), "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
        return static_cast<uint32_t>(v);
    }

    std::optional<bool> boolean(const char* k) const
    {
        const toml::node* n = t_.get(k);
        if (n == nullptr)
            return std::nullopt;
        if (!n->is_boolean())
            fail(*n, key(k), "must be true or false");
        return n->as_boolean()->get();
    }

    std::optional<MacAddr> mac(const char* k) const
    {
        auto s = str(k, 32);
        if (!s)
            return std::nullopt;
        MacAddr m{};
        if (!parse_mac(*s, m))
            fail(*t_.get(k), key(k), "must be a MAC address like 00:11:22:33:44:55");
        return m;
    }

    std::vector<std::string> names(const char* k, std::vector<uint32_t>* lines = nullptr) const
    {
        std::vector<std::string> out;
        const toml::node* n = t_.get(k);
        if (n == nullptr)
            return out;
        if (!n->is_array())
            fail(*n, key(k), "must be an array of port names");
        for (const auto& e : *n->as_array()) {
            auto v = e.value<std::string>();
            if (!e.is_string() || !v || v->empty())
                fail(e, key(k), "must be an array of port names");
            if (v->size() > 31)
                fail(e, key(k), "port names have at most 31 characters");
            out.push_back(*v);
            if (lines)
                lines->push_back(line_of(e));
        }
        return out;
    }

    std::optional<Table> sub(const char* k) const
    {
        const toml::node* n = t_.get(k);
        if (n == nullptr)
            return std::nullopt;
        if (!n->is_table())
            fail(*n, key(k), "must be a table");
        return Table(*n->as_table(), key(k));
    }

    // An array of tables ([[name]]); each element is handed to fn with its index.
    template <typename Fn>
    void each(const char* k, Fn fn) const
    {
        const toml::node* n = t_.get(k);
        if (n == nullptr)
            return;
        if (!n->is_array_of_tables())
            fail(*n, key(k), "must be written as [[" + std::string(k) + "]] tables");
        size_t i = 0;
        for (const auto& e : *n->as_array())
            fn(Table(*e.as_table(), key(k) + "[" + std::to_string(i++) + "]"), *e.as_table());
    }

private:
    const toml::table& t_;
    std::string prefix_;
};

void require(const Table& t, const toml::table& raw, const char* k)
{
    if (t.get(k) == nullptr)
        fail(raw, t.key(k), "is required");
}

void load(const toml::table& root, LinuxPlatformConfig& out)
{
    Table top(root, "");
    top.only({"system", "voice_vlan", "default_vid", "vlan", "port", "trunk", "mirror"});

    if (auto d = top.uint("default_vid", 1, 4094))
        out.default_vid = *d;

    if (auto s = top.sub("system")) {
        s->only({"name", "description", "location", "mac", "mgmt_interface", "mgmt_ipv4", "max_frame_size",
                 "boot_message_level"});
        out.system.name = s->str("name", 192);
        out.system.description = s->str("description", 642);
        out.system.location = s->str("location", 128);
        out.system.mac = s->mac("mac");
        out.system.mgmt_interface = s->str("mgmt_interface", 15);
        if (auto ip = s->str("mgmt_ipv4", 15)) {
            in_addr a{};
            if (inet_pton(AF_INET, ip->c_str(), &a) != 1)
                fail(*s->get("mgmt_ipv4"), s->key("mgmt_ipv4"), "must be an IPv4 address like 192.0.2.1");
            out.system.mgmt_ipv4 = ntohl(a.s_addr);
        }
        out.system.max_frame_size = s->uint("max_frame_size", 64, 65535);
        if (auto b = s->uint("boot_message_level", 0, 2))
            out.system.boot_message_level = *b;
    }

    if (auto v = top.sub("voice_vlan")) {
        v->only({"enabled", "vid", "priority", "dscp"});
        out.voice_vlan.enabled = v->boolean("enabled").value_or(false);
        out.voice_vlan.vid = v->uint("vid", 1, 4094).value_or(0);
        out.voice_vlan.priority = v->uint("priority", 0, 7).value_or(5);
        out.voice_vlan.dscp = v->uint("dscp", 0, 63).value_or(46);
    }

    std::set<uint32_t> vids;
    top.each("vlan", [&](const Table& t, const toml::table& raw) {
        t.only({"vid", "name", "members", "untagged"});
        require(t, raw, "vid");
        VlanConfig vc;
        vc.vid = *t.uint("vid", 1, 4094);
        if (!vids.insert(vc.vid).second)
            fail(*t.get("vid"), t.key("vid"), "VLAN " + std::to_string(vc.vid) + " is listed twice");
        vc.name = t.str("name", 32);
        vc.members = t.names("members", &vc.member_lines);
        vc.untagged = t.names("untagged", &vc.untagged_lines);
        out.vlans.push_back(vc);
    });

    std::set<std::string> ifnames;
    top.each("port", [&](const Table& t, const toml::table& raw) {
        if (out.ports.size() == kMaxPhysicalPorts)
            fail(raw, "port[" + std::to_string(out.ports.size()) + "]",
                 "at most " + std::to_string(kMaxPhysicalPorts) + " ports (interfaces), plus the " +
                     std::to_string(kTrunkSlots) + " trunk slots of [[trunk]]");
        t.only({"interface", "name", "description", "pvid", "mac", "poe", "poe_data", "mac_phy", "trunk",
                "max_frame_size"});
        require(t, raw, "interface");
        PortConfig pc;
        pc.line = line_of(raw);
        pc.interface = *t.str("interface", 15);
        if (pc.interface.empty())
            fail(*t.get("interface"), t.key("interface"), "must not be empty");
        if (!ifnames.insert(pc.interface).second)
            fail(*t.get("interface"), t.key("interface"), "interface " + pc.interface + " is listed twice");
        pc.name = t.str("name", 31);
        if (pc.name && pc.name->empty())
            fail(*t.get("name"), t.key("name"), "must not be empty");
        pc.description = t.str("description", 127);
        pc.pvid = t.uint("pvid", 1, 4094);
        pc.mac = t.mac("mac");
        pc.poe = t.boolean("poe").value_or(false);
        if (auto pd = t.sub("poe_data")) {
            pd->only({"power", "class", "priority", "source", "type", "pair"});
            pc.poe_data.power = pd->uint("power", 0, 0xFFFF).value_or(0);
            // The file gives the IEEE 802.3 class; the board record holds the octet sent, n + 1.
            pc.poe_data.pclass = pd->uint("class", 0, 4).value_or(0) + 1;
            pc.poe_data.priority = pd->uint("priority", 0, 15).value_or(0);
            pc.poe_data.source = pd->uint("source", 0, 3).value_or(0);
            pc.poe_data.type = pd->uint("type", 0, 3).value_or(0);
            pc.poe_data.pair = pd->uint("pair", 0, 1).value_or(0);
        }
        if (auto mp = t.sub("mac_phy")) {
            mp->only({"autoneg", "advertised", "mau_type"});
            if (const toml::node* a = mp->get("autoneg")) {
                // true/false: supported and enabled, or neither; a number is the octet itself.
                if (a->is_boolean())
                    pc.mac_phy.autoneg = a->as_boolean()->get() ? 3 : 0;
                else
                    pc.mac_phy.autoneg = static_cast<uint8_t>(*mp->uint("autoneg", 0, 3));
            }
            if (auto adv = mp->uint("advertised", 0, 0xFFFF))
                pc.mac_phy.advertised = static_cast<uint16_t>(*adv);
            if (auto mau = mp->uint("mau_type", 0, 0xFFFF))
                pc.mac_phy.mau_type = static_cast<uint16_t>(*mau);
        }
        pc.trunk = t.uint("trunk", 1, 8);
        pc.max_frame_size = t.uint("max_frame_size", 64, 65535);
        out.ports.push_back(pc);
    });

    std::set<uint32_t> trunks;
    top.each("trunk", [&](const Table& t, const toml::table& raw) {
        t.only({"trunk", "interface", "name"});
        require(t, raw, "trunk");
        require(t, raw, "interface");
        TrunkConfig tc;
        tc.trunk = *t.uint("trunk", 1, 8);
        if (!trunks.insert(tc.trunk).second)
            fail(*t.get("trunk"), t.key("trunk"), "trunk " + std::to_string(tc.trunk) + " is listed twice");
        tc.interface = *t.str("interface", 15);
        tc.line = line_of(*t.get("interface"));
        tc.name = t.str("name", 31);
        out.trunks.push_back(tc);
    });

    std::set<uint32_t> groups;
    top.each("mirror", [&](const Table& t, const toml::table& raw) {
        t.only({"group", "destination"});
        require(t, raw, "group");
        require(t, raw, "destination");
        MirrorConfig mc;
        mc.group = *t.uint("group", 0, 3);
        if (!groups.insert(mc.group).second)
            fail(*t.get("group"), t.key("group"), "mirror group " + std::to_string(mc.group) + " is listed twice");
        mc.destination = *t.str("destination", 31);
        mc.line = line_of(*t.get("destination"));
        out.mirrors.push_back(mc);
    });
}

}  // namespace

bool parse_mac(const std::string& s, MacAddr& out)
{
    if (s.size() != 17)
        return false;
    for (size_t i = 0; i < 6; ++i) {
        if (i > 0 && s[3 * i - 1] != ':' && s[3 * i - 1] != '-')
            return false;
        unsigned v = 0;
        for (size_t j = 0; j < 2; ++j) {
            int d = l2g_hex_digit(s[3 * i + j]);
            if (d < 0)
                return false;
            v = v << 4 | static_cast<unsigned>(d);
        }
        out[i] = static_cast<uint8_t>(v);
    }
    return true;
}

bool parse_platform_text(const std::string& text, const std::string& path, LinuxPlatformConfig& out, std::string& err)
{
    LinuxPlatformConfig cfg;
    try {
        toml::table root = toml::parse(text, path);
        load(root, cfg);
    } catch (const toml::parse_error& e) {
        err = path + ":" + std::to_string(e.source().begin.line) + ": " + shown(std::string(e.description()), 200);
        return false;
    } catch (const LoadError& e) {
        err = path + ":" + std::to_string(e.line) + ": key " + shown(e.key, 64) + ": " + e.what;
        return false;
    }
    out = std::move(cfg);
    return true;
}

bool load_platform_file(const std::string& path, LinuxPlatformConfig& out, std::string& err)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": cannot be read";
        return false;
    }
    std::ostringstream ss;
    // A platform file is small; anything past a megabyte is not one.
    constexpr std::streamsize kMax = 1 << 20;
    std::string text(static_cast<size_t>(kMax) + 1, '\0');
    in.read(text.data(), kMax + 1);
    if (in.gcount() > kMax) {
        err = path + ": larger than 1 MiB";
        return false;
    }
    text.resize(static_cast<size_t>(in.gcount()));
    return parse_platform_text(text, path, out, err);
}

}  // namespace l2g
