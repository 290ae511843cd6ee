// What the organizationally specific TLVs of received frames drive beyond the record: the
// port's med_neighbor and voice_neighbor states with the voice-device notices, and the power
// request handed to the board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proto/lldp/proto_lldp.h"
#include "support/frame_builder.h"
#include "support/sim_fixture.h"

using namespace fb;

namespace {

Bytes tia(uint8_t sub, const Bytes& info) { return org_tlv(LLDP_OUI_TIA, sub, info); }
Bytes med_caps(uint8_t device_type = 3) { return tia(1, u16(0x0033) + Bytes{device_type}); }
// Voice (application 1), tagged, priority 5, DSCP 46, on `vid`.
Bytes voice_policy(uint16_t vid, uint8_t app = 1)
{
    const uint32_t w = (1u << 22) | (uint32_t(vid) << 9) | (5u << 6) | 46u;
    return tia(2, Bytes{app, uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
}
Bytes med_power(uint8_t info, uint16_t value) { return tia(4, Bytes{info} + u16(value)); }
Bytes dot3_power(uint8_t tsp, uint16_t requested)
{
    return org_tlv(LLDP_OUI_DOT3, 2, Bytes{0x0f, 0x01, 0x04, tsp} + u16(requested) + u16(0));
}

class NeighborState : public RxFixture {
protected:
    void SetUp() override
    {
        RxFixture::SetUp();
        sim_.set_voice_vlan(1, 100, voice_vlan_qos_t{});
        sim_.set_default_vid(1);
    }
    lldp_port_entry_t port_entry()
    {
        LLDP_LOCK();
        return lldp_port_entry[kPort];
    }
    // Events 1 (voice device appears) and 2 (leaves) of notifier type 0, in order.
    std::vector<uint32_t> notices()
    {
        std::vector<uint32_t> v;
        for (const auto& d : sim_.dispatches())
            if (d.type == 0 && (d.event == LLDP_NOTICE_VOICE_APPEAR || d.event == LLDP_NOTICE_VOICE_LEAVE))
                v.push_back(d.event);
        return v;
    }
    void rx_tlvs(const Bytes& tlvs) { ASSERT_EQ(rx_pdu(mandatory() + tlvs + end_tlv()), 0u); }
};

TEST_F(NeighborState, MedNeighborFollowsTheCapabilitiesTlv)
{
    rx_tlvs(med_caps(1));
    EXPECT_EQ(port_entry().med_neighbor, 1);
    EXPECT_EQ(port_entry().voice_neighbor, 0);
    rx_tlvs(sys_name("no MED any more"));
    EXPECT_EQ(port_entry().med_neighbor, 0);
    // A Capabilities TLV refused for its place leaves the port without an LLDP-MED neighbor.
    rx_tlvs(voice_policy(200) + med_caps(1));
    EXPECT_EQ(port_entry().med_neighbor, 0);
    EXPECT_TRUE(notices().empty());
}

TEST_F(NeighborState, VoiceEndpointAppearsOnceAndLeaves)
{
    rx_tlvs(med_caps(3) + voice_policy(100));
    EXPECT_EQ(port_entry().voice_neighbor, 1);
    EXPECT_EQ(notices(), std::vector<uint32_t>{LLDP_NOTICE_VOICE_APPEAR});
    rx_tlvs(med_caps(3) + voice_policy(100));   // refreshed: no second notice
    EXPECT_EQ(notices(), std::vector<uint32_t>{LLDP_NOTICE_VOICE_APPEAR});
    rx_tlvs(med_caps(3) + voice_policy(100, 2));   // voice signaling only: no longer a voice device
    EXPECT_EQ(port_entry().voice_neighbor, 0);
    EXPECT_EQ(port_entry().med_neighbor, 1);
    EXPECT_EQ(notices(), (std::vector<uint32_t>{LLDP_NOTICE_VOICE_APPEAR, LLDP_NOTICE_VOICE_LEAVE}));
}

TEST_F(NeighborState, RemovalOfAVoiceEndpointTellsItLeft)
{
    rx_tlvs(med_caps(2) + voice_policy(100));
    ASSERT_EQ(port_entry().voice_neighbor, 1);
    {
        LLDP_LOCK();
        _lldp_remoteEntry_remove(uint8_t(kPort), 0);
    }
    EXPECT_EQ(port_entry().voice_neighbor, 0);
    EXPECT_EQ(port_entry().med_neighbor, 0);
    EXPECT_EQ(notices(), (std::vector<uint32_t>{LLDP_NOTICE_VOICE_APPEAR, LLDP_NOTICE_VOICE_LEAVE}));
}

struct VoiceNeighborCase {
    const char* name;
    Bytes tlvs;
    uint8_t voice_neighbor;
};
void PrintTo(const VoiceNeighborCase& c, std::ostream* os) { *os << c.name; }
class VoiceNeighbor : public BasicRxFixture<::testing::TestWithParam<VoiceNeighborCase>> {};

TEST_P(VoiceNeighbor, NeedsAVoicePolicyAndAnEndpoint)
{
    sim_.set_voice_vlan(1, 100, voice_vlan_qos_t{});
    sim_.set_default_vid(1);
    const VoiceNeighborCase& c = GetParam();
    ASSERT_EQ(rx_pdu(mandatory() + c.tlvs + end_tlv()), 0u);
    LLDP_LOCK();
    EXPECT_EQ(lldp_port_entry[kPort].voice_neighbor, c.voice_neighbor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceNeighbor,
    ::testing::Values(VoiceNeighborCase{"class1", med_caps(1) + voice_policy(100), 1},
                      VoiceNeighborCase{"class3", med_caps(3) + voice_policy(100), 1},
                      VoiceNeighborCase{"network_connectivity", med_caps(4) + voice_policy(100), 0},
                      VoiceNeighborCase{"undefined_class", med_caps(0) + voice_policy(100), 0},
                      VoiceNeighborCase{"no_capabilities", voice_policy(100), 0},
                      VoiceNeighborCase{"capabilities_after_policy", voice_policy(100) + med_caps(3), 0},
                      VoiceNeighborCase{"wrong_vlan", med_caps(3) + voice_policy(101), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the power request to the board ----

class PowerRequest : public NeighborState {
protected:
    void SetUp() override
    {
        NeighborState::SetUp();
        sim_.set_port_poe(kPort, 1);
    }
};

TEST_F(PowerRequest, Dot3ExtensionOfAPoweredDevice)
{
    // Type 1 (PD, bits 7-6 = 01), source 1, priority 3; 12.9 W requested.
    rx_tlvs(dot3_power(0x53, 129));
    auto sets = sim_.poe_sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].port, kPort);
    EXPECT_EQ(sets[0].rec.power, 129u);
    EXPECT_EQ(sets[0].rec.type, 1u);
    EXPECT_EQ(sets[0].rec.source, 1u);
    EXPECT_EQ(sets[0].rec.priority, 3u);
    rx_tlvs(dot3_power(0x53, 129));   // the same request again is not repeated
    EXPECT_EQ(sim_.poe_sets().size(), 1u);
    rx_tlvs(dot3_power(0x53, 150));
    ASSERT_EQ(sim_.poe_sets().size(), 2u);
    EXPECT_EQ(sim_.poe_sets()[1].rec.power, 150u);
}

TEST_F(PowerRequest, MedExtendedPowerOfAPoweredDevice)
{
    // PD (01), source PSE (01), priority high (2); 5 W.
    rx_tlvs(med_caps(3) + med_power(0x52, 50));
    auto sets = sim_.poe_sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].rec.power, 50u);
    EXPECT_EQ(sets[0].rec.type, 1u);
    EXPECT_EQ(sets[0].rec.source, 1u);
    EXPECT_EQ(sets[0].rec.priority, 2u);
}

// The power TLV stored last names the request handed on.
TEST_F(PowerRequest, LastPowerTlvDecides)
{
    rx_tlvs(med_power(0x52, 50) + dot3_power(0x53, 129));
    ASSERT_EQ(sim_.poe_sets().size(), 1u);
    EXPECT_EQ(sim_.poe_sets()[0].rec.power, 129u);
    sim_.clear_records();
    rx_tlvs(dot3_power(0x53, 129) + med_power(0x52, 60));
    ASSERT_EQ(sim_.poe_sets().size(), 1u);
    EXPECT_EQ(sim_.poe_sets()[0].rec.power, 60u);
}

TEST_F(PowerRequest, NothingForASourcingDeviceABasicTlvOrAPortWithoutPower)
{
    rx_tlvs(dot3_power(0x13, 129));   // type 0: a PSE
    rx_tlvs(med_power(0x12, 50));     // type 0: a PSE
    rx_tlvs(org_tlv(LLDP_OUI_DOT3, 2, hex("0f 01 04")));   // no extension: no request
    EXPECT_TRUE(sim_.poe_sets().empty());
    sim_.set_port_poe(kPort, 0);
    rx_tlvs(dot3_power(0x53, 140));
    EXPECT_TRUE(sim_.poe_sets().empty());
}

}  // namespace
