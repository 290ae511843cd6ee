#include "frame_builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "api/l2g_hex.h"
#include "proto/lldp/proto_lldp.h"
#include "sim_fixture.h"

namespace fb {

Bytes hex(std::string_view text)
{
    Bytes out;
    int hi = -1;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == ':' || c == '-' || c == '_')
            continue;
        int v = l2g_hex_digit(c);
        if (v < 0) {
            std::fprintf(stderr, "fb::hex: stray character '%c' in \"%.*s\"\n", c, int(text.size()), text.data());
            std::abort();
        }
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(uint8_t(hi << 4 | v));
            hi = -1;
        }
    }
    if (hi >= 0) {
        std::fprintf(stderr, "fb::hex: odd digit count in \"%.*s\"\n", int(text.size()), text.data());
        std::abort();
    }
    return out;
}

std::string to_hex(const Bytes& b)
{
    std::string s;
    char buf[4];
    for (size_t i = 0; i < b.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", b[i]);
        s += buf;
    }
    return s;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes u16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
Bytes u32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

Bytes tlv_with_len(uint32_t type, uint32_t len, const Bytes& info)
{
    Bytes out(2);
    lldp_tlv_header_encode(out.data(), type, len);
    return out + info;
}

Bytes tlv(uint32_t type, const Bytes& info) { return tlv_with_len(type, uint32_t(info.size()), info); }
Bytes tlv(uint32_t type, std::string_view info) { return tlv(type, text(info)); }

Bytes org_tlv(uint32_t oui, uint8_t subtype, const Bytes& info)
{
    return tlv(LLDP_TLV_TYPE_ORG_SPEC, Bytes{uint8_t(oui >> 16), uint8_t(oui >> 8), uint8_t(oui), subtype} + info);
}

Bytes chassis_mac(const Mac& mac) { return tlv(1, Bytes{4} + Bytes(mac.begin(), mac.end())); }
Bytes chassis_ipv4(uint32_t ip) { return tlv(1, Bytes{5, 1} + u32(ip)); }
Bytes chassis_raw(uint8_t subtype, const Bytes& id) { return tlv(1, Bytes{subtype} + id); }
Bytes port_ifname(std::string_view name) { return tlv(2, Bytes{5} + text(name)); }
Bytes port_mac(const Mac& mac) { return tlv(2, Bytes{3} + Bytes(mac.begin(), mac.end())); }
Bytes port_raw(uint8_t subtype, const Bytes& id) { return tlv(2, Bytes{subtype} + id); }
Bytes ttl(uint16_t seconds) { return tlv(3, u16(seconds)); }
Bytes end_tlv() { return {0, 0}; }
Bytes mandatory(uint16_t seconds, std::string_view port, const Mac& mac)
{
    return chassis_mac(mac) + port_ifname(port) + ttl(seconds);
}
Bytes port_desc(std::string_view s) { return tlv(4, s); }
Bytes sys_name(std::string_view s) { return tlv(5, s); }
Bytes sys_desc(std::string_view s) { return tlv(6, s); }
Bytes sys_capa(uint16_t sys, uint16_t enabled) { return tlv(7, u16(sys) + u16(enabled)); }
Bytes mgmt_ipv4(uint32_t ip, uint8_t if_subtype, uint32_t if_number)
{
    return tlv(8, Bytes{5, 1} + u32(ip) + Bytes{if_subtype} + u32(if_number) + Bytes{0});
}

Frame& Frame::dst(const Mac& m)
{
    dst_ = m;
    return *this;
}
Frame& Frame::src(const Mac& m)
{
    src_ = m;
    return *this;
}
Frame& Frame::tag(uint16_t vid)
{
    tags_.push_back(vid);
    return *this;
}
Frame& Frame::ethertype(uint16_t t)
{
    ethertype_ = t;
    return *this;
}
Frame& Frame::add(const Bytes& tlv_octets)
{
    pdu_.insert(pdu_.end(), tlv_octets.begin(), tlv_octets.end());
    return *this;
}
Frame& Frame::mandatory(uint16_t seconds, std::string_view port, const Mac& mac)
{
    return add(fb::mandatory(seconds, port, mac));
}
Frame& Frame::end() { return add(end_tlv()); }
Frame& Frame::pad_to(size_t frame_len)
{
    pad_to_ = frame_len;
    return *this;
}

Bytes Frame::build() const
{
    Bytes out(dst_.begin(), dst_.end());
    out.insert(out.end(), src_.begin(), src_.end());
    for (uint16_t vid : tags_)
        out = out + Bytes{0x81, 0x00} + u16(vid & 0x0FFF);
    out = out + u16(ethertype_) + pdu_;
    if (out.size() < pad_to_)
        out.resize(pad_to_, 0);
    return out;
}

uint32_t rx(uint32_t port, const Bytes& frame, RxMeta meta)
{
    drv_nic_pkt_t* pkt = nullptr;
    if (rsd_nic_pkt_alloc(uint32_t(frame.size()), &pkt) != 0 || pkt == nullptr)
        return SYS_ERR_FAILED;
    if (!frame.empty())
        std::memcpy(pkt->data, frame.data(), frame.size());
    pkt->length = uint32_t(frame.size());
    pkt->tail = pkt->data + frame.size();
    pkt->rx_port = port;
    pkt->rx_outer_tag = meta.outer_tag;
    pkt->rx_inner_tag = meta.inner_tag;
    pkt->rx_vid = meta.vid;
    return lldp_pkt_rx(pkt);
}

void enable_rx(uint32_t port)
{
    LLDP_LOCK();
    lldp_enable = 1;
    lldp_port_entry[port].rx_enable = 1;
}

void enable_rx_all()
{
    LLDP_LOCK();
    lldp_enable = 1;
    for (auto& pe : lldp_port_entry)
        pe.rx_enable = 1;
}

void reset_db()
{
    LLDP_LOCK();
    for (auto& e : lldp_db) {
        if (platform_current() != nullptr)
            lldp_vlanNameTlv_free(&e.vlan_name);
        std::memset(static_cast<void*>(&e), 0, sizeof e);
    }
    std::memset(&lldp_statistic, 0, sizeof lldp_statistic);
    lldp_remote_table_change_time = 0;
    lldp_tlv_dump_set(0);
}

lldp_port_statistic_t port_stats(uint32_t port)
{
    LLDP_LOCK();
    return lldp_statistic.port[port];
}

lldp_statistic_t stats()
{
    lldp_statistic_t s;
    lldp_statistic_get(&s);
    return s;
}

lldp_remote_entry_t neighbor(uint32_t port)
{
    lldp_remote_entry_t e;
    LLDP_LOCK();
    std::memcpy(static_cast<void*>(&e), &lldp_db[port], sizeof e);
    return e;
}

std::vector<std::string> debug_texts(const SimSwitch& sim, std::string_view func)
{
    std::vector<std::string> out;
    for (const auto& l : sim.debug_lines())
        if (func.empty() || l.func == func)
            out.push_back(l.text);
    return out;
}

bool has_debug_line(const SimSwitch& sim, const std::string& regex)
{
    std::regex re(regex);
    for (const auto& l : sim.debug_lines())
        if (std::regex_match(l.text, re))
            return true;
    return false;
}

std::string re_escape(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (std::strchr(".^$|()[]{}*+?\\", c) != nullptr)
            out += '\\';
        out += c;
    }
    return out;
}

std::string report_re(std::string_view error_text, std::string_view port_name)
{
    return re_escape(error_text) + " received on " + re_escape(port_name) + " \\(proto_lldp_tlv\\.cpp,[0-9]+\\)\n";
}

namespace {
const bool kResetRegistered = (sim_fixture_add_reset(reset_db), true);
}  // namespace

}  // namespace fb
