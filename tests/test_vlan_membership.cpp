// Which membership codes make a port a member of a VLAN: configuration (the VLAN mask),
// transmission (VLAN Name TLVs) and the local view must all read the backend's answer the same
// way, so that a VLAN accepted into the mask is advertised and shown, and one that is not a
// member is neither accepted nor advertised nor shown.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "proto/lldp/proto_lldp.h"
#include "support/test_view_support.h"
#include "support/tx_support.h"

namespace {

constexpr uint32_t kPort = 4;
constexpr uint32_t kVid = 30;

struct MembershipCase {
    const char* name;
    uint32_t code;
    bool member;
};

const MembershipCase kCodes[] = {
    {"none", 0, false},
    {"known_not_member", 1, false},
    {"tagged", RSD_VLAN_MEMBERSHIP_TAGGED, true},
    {"untagged", RSD_VLAN_MEMBERSHIP_UNTAGGED, true},
    {"four", 4, false},
    {"five", 5, false},
    {"all_ones", 0xFFFFFFFFu, false},
};

class VlanMembership : public TxFixtureT<::testing::TestWithParam<MembershipCase>> {
protected:
    static lldp_vlan_mask_t mask_of_vid()
    {
        lldp_vlan_mask_t m{};
        m.word[kVid / 32] = 1u << (kVid % 32);
        return m;
    }

    // The VLAN Name TLVs of the port's LLDPDU, as "vid(name)" words.
    std::string advertised()
    {
        std::string out;
        for (const txt::Tlv& t : txt::find_all(txt::tlvs(txt::build(kPort)), 127, txt::kDot1, 3)) {
            const auto b = t.org_body();
            if (b.size() < 3)
                continue;
            out += std::to_string(b[0] << 8 | b[1]) + "(" + std::string(b.begin() + 3, b.end()) + ")";
        }
        return out;
    }

    std::string shown()
    {
        auto d = zeroed_record<display_entry_t>();
        EXPECT_EQ(lldp_portLocalEntryInfo_get(kPort, d.get()), 0u);
        return field_text(d->vlan_names);
    }
};

TEST_P(VlanMembership, ConfigurationFrameAndViewAgree)
{
    const MembershipCase& c = GetParam();
    EXPECT_EQ(platform_vlan_is_member(c.code), c.member);
    sim_.set_vlan_name(kVid, "thirty");
    sim_.set_vlan_membership(kPort, kVid, c.code);

    // Configuration takes the VLAN into the mask exactly when the code says "member".
    const uint32_t rc = lldp_portTlvVlanmask_set(kPort, mask_of_vid());
    EXPECT_EQ(rc, c.member ? 0u : uint32_t(SYS_ERR_VLAN_NOT_MEMBER));

    // The membership may change after the mask was stored: put the VLAN in the mask while the
    // port is a member, then let the backend answer the code of the case.
    sim_.set_vlan_membership(kPort, kVid, RSD_VLAN_MEMBERSHIP_TAGGED);
    ASSERT_EQ(lldp_portTlvVlanmask_set(kPort, mask_of_vid()), 0u);
    sim_.set_vlan_membership(kPort, kVid, c.code);

    const std::string expected = c.member ? "30(thirty)" : "";
    EXPECT_EQ(advertised(), expected) << "transmission";
    EXPECT_EQ(shown(), expected) << "local view";
}

INSTANTIATE_TEST_SUITE_P(Codes, VlanMembership, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
