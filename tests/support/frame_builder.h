// Frames for tests: TLVs and whole LLDP frames built from parts and hex, and the helpers that
// hand a frame to the agent's receive function on the simulated switch.
//
//   using namespace fb;
//   auto frame = Frame().mandatory(120).add(tlv(5, "core-1")).end().build();
//   auto pdu = hex("0207 04 001122334455  0403 05 6c31  0602 0078  0000");
//   enable_rx(3);
//   rx(3, Frame().pdu(pdu).build());              // straight into lldp_pkt_rx on port 3
//   rx(3, Frame().tag(10).pdu(pdu).build(), {1, 0, 10});   // tagged: the descriptor flags it
//
// RxFixture (below) is SimFixture with the agent enabled and port 3, named "GE4", receiving.
//
// Linking this support file also registers a fixture reset that empties the neighbor table
// (releasing its VLAN-name nodes), the statistics and the table change time around every test.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim_switch.h"
#include "proto/lldp/lldp_db.h"
#include "sim_fixture.h"

namespace fb {

using Bytes = std::vector<uint8_t>;
using Mac = std::array<uint8_t, 6>;

constexpr Mac kNeighborMac{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr Mac kLldpGroupMac{0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};

// Hex digits to octets; spaces, newlines, ':' '-' and '_' are ignored. Aborts the test binary
// on an odd count or a stray character (a broken table must not pass silently).
Bytes hex(std::string_view text);
// Octets to "0a 1b ..." for messages.
std::string to_hex(const Bytes& b);

Bytes operator+(Bytes a, const Bytes& b);
Bytes text(std::string_view s);
Bytes u16(uint16_t v);
Bytes u32(uint32_t v);

// One TLV: header (type, L = info size) and the information string. The length can be forced
// to disagree with the octets that follow.
Bytes tlv(uint32_t type, const Bytes& info);
Bytes tlv(uint32_t type, std::string_view info);
Bytes tlv_with_len(uint32_t type, uint32_t len, const Bytes& info);
// Organizationally specific TLV: type 127 with OUI (24-bit) and subtype before info.
Bytes org_tlv(uint32_t oui, uint8_t subtype, const Bytes& info);

// Common TLVs.
Bytes chassis_mac(const Mac& mac = kNeighborMac);                  // subtype 4
Bytes chassis_ipv4(uint32_t ip);                                   // subtype 5, family 1
Bytes chassis_raw(uint8_t subtype, const Bytes& id);
Bytes port_ifname(std::string_view name = "eth0");                 // subtype 5 (interface name)
Bytes port_mac(const Mac& mac = kNeighborMac);                     // subtype 3
Bytes port_raw(uint8_t subtype, const Bytes& id);
Bytes ttl(uint16_t seconds = 120);
Bytes end_tlv();
// Chassis ID (MAC), Port ID (interface name) and TTL, in order.
Bytes mandatory(uint16_t seconds = 120, std::string_view port = "eth0", const Mac& mac = kNeighborMac);
Bytes sys_name(std::string_view s);
Bytes sys_desc(std::string_view s);
Bytes port_desc(std::string_view s);
Bytes sys_capa(uint16_t sys, uint16_t enabled);
Bytes mgmt_ipv4(uint32_t ip, uint8_t if_subtype = 2, uint32_t if_number = 1);

// A valid LLDP-MED network policy record, opaque octets zero, for configuring the sending side.
// Inline: a test that uses only this does not link the fixture reset of this file.
inline lldp_med_policy_t med_policy(uint32_t app_type, uint32_t vlan_id, uint8_t tagged, uint8_t priority,
                                    uint8_t dscp)
{
    lldp_med_policy_t p{};
    p.valid = 1;
    p.app_type = app_type;
    p.vlan_id = vlan_id;
    p.tagged = tagged;
    p.priority = priority;
    p.dscp = dscp;
    return p;
}

// A whole Ethernet frame: destination, source, optional 802.1Q tags, Ethertype, LLDPDU, padding.
class Frame {
public:
    Frame& dst(const Mac& m);
    Frame& src(const Mac& m);
    // Adds a 0x8100 tag with this VLAN ID (the receive descriptor must flag it too).
    Frame& tag(uint16_t vid);
    Frame& ethertype(uint16_t t);
    Frame& add(const Bytes& tlv_octets);           // appended to the LLDPDU
    Frame& pdu(const Bytes& octets) { return add(octets); }
    Frame& mandatory(uint16_t seconds = 120, std::string_view port = "eth0", const Mac& mac = kNeighborMac);
    Frame& end();
    Frame& pad_to(size_t frame_len);               // zero octets up to this frame length
    Bytes build() const;
    size_t header_len() const { return 14 + 4 * tags_.size(); }

private:
    Mac dst_ = kLldpGroupMac;
    Mac src_ = kNeighborMac;
    std::vector<uint16_t> tags_;
    uint16_t ethertype_ = 0x88CC;
    Bytes pdu_;
    size_t pad_to_ = 0;
};

// Receive descriptor flags of a frame handed to the agent.
struct RxMeta {
    uint8_t outer_tag = 0;
    uint8_t inner_tag = 0;
    uint16_t vid = 0;
};

// Allocates a packet from the installed platform, copies the frame in, fills the receive
// descriptor and calls lldp_pkt_rx. Returns its result. The packet then belongs to the agent.
// The data room is exactly the frame, so AddressSanitizer sees any read past its end.
uint32_t rx(uint32_t port, const Bytes& frame, RxMeta meta = {});

// Turns the agent on and the port's reception on (as management would leave them).
void enable_rx(uint32_t port);
void enable_rx_all();

// Empties the neighbor table (releasing VLAN-name nodes), the statistics and the change time.
void reset_db();

// Copies of agent state, taken under the state lock.
lldp_port_statistic_t port_stats(uint32_t port);
lldp_statistic_t stats();
lldp_remote_entry_t neighbor(uint32_t port);

// Texts of the recorded debug lines, optionally only those of one function.
std::vector<std::string> debug_texts(const SimSwitch& sim, std::string_view func = {});
// Whether some recorded debug line matches the regular expression (whole text).
bool has_debug_line(const SimSwitch& sim, const std::string& regex);
// The error-report pattern of a line from proto_lldp_tlv.cpp: text " received on <port>
// (proto_lldp_tlv.cpp,<digits>)\n", as a regular expression.
std::string report_re(std::string_view error_text, std::string_view port_name);
// Escapes a literal for use inside a regular expression.
std::string re_escape(std::string_view s);

}  // namespace fb

// A simulated switch whose agent is enabled and whose port kPort (named "GE4") receives.
template <class Base>
class BasicRxFixture : public BasicSimFixture<Base> {
protected:
    static constexpr uint32_t kPort = 3;
    void SetUp() override
    {
        BasicSimFixture<Base>::SetUp();
        this->sim_.set_port_name(kPort, "GE4");
        fb::enable_rx(kPort);
    }
    uint32_t rx(const fb::Bytes& frame, fb::RxMeta meta = {}) { return fb::rx(kPort, frame, meta); }
    // An untagged frame carrying this LLDPDU.
    uint32_t rx_pdu(const fb::Bytes& pdu) { return fb::rx(kPort, fb::Frame().pdu(pdu).build()); }
    std::string err(std::string_view direct_text) { return fb::report_re(direct_text, "GE4"); }
    std::string wrapped(std::string_view text) { return "  Error: " + fb::report_re(text, "GE4"); }
};
using RxFixture = BasicRxFixture<::testing::Test>;
template <class P>
using RxFixtureP = BasicRxFixture<::testing::TestWithParam<P>>;
