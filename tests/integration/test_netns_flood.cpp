// The disable actions on the wire: while the agent is off, an LLDPDU received on one port is
// dropped, forwarded as it came, or forwarded without its VLAN tags, as the man page says.
#include <linux/if_packet.h>
#include <net/if.h>

#include "netns_capture.h"
#include "netns_fixture.h"

namespace {

using namespace l2gtest;

const char* kPeerMac = "02:00:5e:00:53:aa";

// An LLDPDU from kPeerMac with port ID `port`, behind `tags` (TPID and TCI each), 72 octets (at
// least 60 without its tags, so that nothing is padded on the way).
std::vector<uint8_t> lldpdu(const std::string& port, const std::vector<std::pair<uint16_t, uint16_t>>& tags)
{
    std::vector<uint8_t> f = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E, 0x02, 0x00, 0x5E, 0x00, 0x53, 0xAA};
    for (auto [tpid, tci] : tags)
        f.insert(f.end(), {uint8_t(tpid >> 8), uint8_t(tpid), uint8_t(tci >> 8), uint8_t(tci)});
    f.insert(f.end(), {0x88, 0xCC, 0x02, 0x07, 0x04, 0x02, 0x00, 0x5E, 0x00, 0x53, 0xAA});
    f.insert(f.end(), {0x04, uint8_t(port.size() + 1), 0x07});
    f.insert(f.end(), port.begin(), port.end());
    f.insert(f.end(), {0x06, 0x02, 0x00, 0x78, 0x00, 0x00});
    while (f.size() < 72)
        f.push_back(0);
    return f;
}

// The frame without its first `n` tags.
std::vector<uint8_t> untag(std::vector<uint8_t> f, size_t n)
{
    f.erase(f.begin() + 12, f.begin() + 12 + 4 * static_cast<long>(n));
    return f;
}

struct FloodCase {
    const char* name;
    const char* action;   // the disable-action word
    bool forwarded;
    bool untagged;        // forwarded without VLAN tags
    friend void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }
};

// A switch with ports s0 and s1, joined to p0 and p1 of a peer namespace; the agent is off.
class DisableAction : public ::testing::TestWithParam<FloodCase> {
protected:
    void SetUp() override
    {
        L2G_REQUIRE_NETNS();
        ASSERT_TRUE(switch_and_peer(ns_, peer_, 2));
        cap_ = std::make_unique<Capture>(*peer_, "p1", dir_.file("p1.cap"));
        ASSERT_TRUE(cap_->ok());
    }
    void TearDown() override
    {
        d_.reset();
        cap_.reset();
        peer_.reset();
        ns_.reset();
    }

    TempDir dir_;
    std::unique_ptr<Netns> ns_, peer_;
    std::unique_ptr<Capture> cap_;
    std::unique_ptr<Daemon> d_;
};

TEST_P(DisableAction, ForwardsAsTheManPageSays)
{
    const FloodCase& c = GetParam();
    std::string conf = dir_.write("start.conf", std::string("configure lldp disable-action ") + c.action + "\n");
    d_ = std::make_unique<Daemon>(*ns_, dir_, "s", "",
                                  std::vector<std::string>{"--interface", "s0", "--interface", "s1", "--config", conf});
    ASSERT_TRUE(d_->ready()) << d_->log();
    struct Sent {
        const char* name;
        std::vector<std::pair<uint16_t, uint16_t>> tags;
    };
    const Sent sent[] = {
        {"untagged", {}},
        {"dot1q", {{0x8100, 0xA005}}},                   // priority 5, VLAN 5
        {"double", {{0x88A8, 0x0064}, {0x8100, 0x0005}}},  // S-VLAN 100, C-VLAN 5
    };
    for (const auto& s : sent)
        ASSERT_TRUE(send_frame(*peer_, "p0", lldpdu(s.name, s.tags)));
    std::this_thread::sleep_for(1500ms);
    auto got = cap_->frames_from(kPeerMac);
    if (!c.forwarded) {
        EXPECT_TRUE(got.empty()) << got.size() << " frames forwarded";
        return;
    }
    ASSERT_EQ(got.size(), 3u) << d_->log();
    for (size_t k = 0; k < 3; ++k) {
        std::vector<uint8_t> want = lldpdu(sent[k].name, sent[k].tags);
        if (c.untagged)
            want = untag(want, sent[k].tags.size());
        EXPECT_EQ(got[k], want) << sent[k].name;
    }
}
INSTANTIATE_TEST_SUITE_P(Actions, DisableAction,
                         ::testing::Values(FloodCase{"filter", "filter", false, false},
                                           FloodCase{"flood", "flood", true, false},
                                           FloodCase{"flood_untagged", "flood-untagged", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
