// The golden comparison: one fixed simulated switch, its neighbors, and the files under
// tests/fixtures/golden/ that record what the agent and the CLI make of them.
//
//   golden_model(sim_);              // ports, links, PoE, trunk, VLANs, system strings
//   ... load, configure, golden_neighbors(), run the clock ...
//   golden_check("frames.txt", text);
//
// golden_check compares the text with the file and fails with the first differing line and the
// section header above it. With L2G_GOLDEN_UPDATE=1 in the environment it rewrites the file
// instead (and the test passes): run the golden tests so once before a change that is meant to
// alter what they record, and review the diff of tests/fixtures/golden/ like code.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/sim_switch.h"
#include "support/frame_builder.h"

// Ports of the fixed configuration (logical numbers; names ge1.. and lag1..).
constexpr uint32_t kGoldenCableA = 0;   // cabled to kGoldenCableB: the switch is its own neighbor
constexpr uint32_t kGoldenCableB = 1;
constexpr uint32_t kGoldenPoe = 2;      // PoE port; an LLDP-MED endpoint is its neighbor
constexpr uint32_t kGoldenTrunk = 3;    // member of trunk 1; a plain host is its neighbor
constexpr uint32_t kGoldenQuiet = 4;    // transmits, no neighbor; disabled at the end (shutdown)

// The switch model: everything the agent reads from the platform.
inline void golden_model(SimSwitch& sim)
{
    for (uint32_t p = 0; p < 20; ++p)
        sim.set_port_name(p, "ge" + std::to_string(p + 1));
    for (uint32_t p = 20; p < 28; ++p)
        sim.set_port_name(p, "lag" + std::to_string(p - 19));
    sim.set_sys_name("golden-sw");
    sim.set_sys_location("rack 4, row B");
    sim.set_sys_desc("Managed Ethernet Switch, golden build");
    sim.set_sys_ip(0xC0A80A02, 0xFFFFFF00);
    sim.set_jiffies(123456);
    sim.set_port_descr(kGoldenCableA, "uplink to itself");
    sim.set_port_descr(kGoldenPoe, "phone port");
    sim.set_mac_phy(kGoldenCableA, 0x03, 0x6C01, 30);
    sim.set_mac_phy(kGoldenPoe, 0x01, 0x0C00, 16);
    sim.set_port_max_frame(kGoldenCableA, 9216);
    sim.set_port_poe(kGoldenPoe, 1);
    board_poe_l2data_t poe{};
    poe.power = 154;
    poe.priority = 1;
    poe.source = 1;
    poe.type = 0;
    sim.set_poe_record(kGoldenPoe, poe);
    sim.set_trunk(kGoldenTrunk, 1);
    sim.set_pvid(kGoldenCableA, 20);
    sim.set_vlan_membership(kGoldenCableA, 20, 3);
    sim.set_vlan_membership(kGoldenCableA, 30, 2);
    sim.set_vlan_membership(kGoldenPoe, 20, 3);
    sim.set_vlan_name(20, "voice");
    sim.set_vlan_name(30, "cameras");
    sim.set_voice_vlan(1, 20, voice_vlan_qos_t{5, 46});
}

// Links up and the neighbors that are not the switch itself: an LLDP-MED endpoint (policy,
// ELIN location, extended power, inventory) on the PoE port and a plain host on the trunk
// member. Call after the agent is loaded and the ports receive.
inline void golden_neighbors(SimSwitch& sim)
{
    sim.connect(kGoldenCableA, kGoldenCableB);
    for (uint32_t p : {kGoldenCableA, kGoldenCableB, kGoldenPoe, kGoldenTrunk, kGoldenQuiet})
        sim.link_event(p, true);
    const fb::Mac phone{0x00, 0x04, 0x0D, 0x11, 0x22, 0x33};
    const fb::Mac host{0x52, 0x54, 0x00, 0xAB, 0xCD, 0xEF};
    const uint32_t med = 0x0012BB;
    EXPECT_EQ(fb::rx(kGoldenPoe, fb::Frame()
                                     .src(phone)
                                     .mandatory(120, "phone-port", phone)
                                     .add(fb::sys_name("desk-phone"))
                                     .add(fb::sys_capa(0x0024, 0x0024))
                                     .add(fb::mgmt_ipv4(0xC0A8140A))
                                     .add(fb::org_tlv(med, 1, fb::hex("0033 03")))
                                     .add(fb::org_tlv(med, 2, fb::hex("01 40156E")))
                                     .add(fb::org_tlv(med, 3, fb::hex("03 34303835353530313939")))
                                     .add(fb::org_tlv(med, 4, fb::hex("52 0082")))
                                     .add(fb::org_tlv(med, 5, fb::text("rev B")))
                                     .add(fb::org_tlv(med, 9, fb::text("PhoneMaker")))
                                     .add(fb::org_tlv(med, 10, fb::text("P-100")))
                                     .end()
                                     .build()),
              0u);
    EXPECT_EQ(fb::rx(kGoldenTrunk,
                     fb::Frame().src(host).mandatory(90, "eth0", host).add(fb::sys_name("build-host")).end().build()),
              0u);
}

// Octets as lines of 32 in hex, each with its offset; a line "*" stands for lines equal to the
// one before it (as hexdump prints them), so that the large zero tails of the records stay short.
inline std::string golden_hex(const uint8_t* p, size_t n)
{
    std::string out, prev;
    bool starred = false;
    char buf[24];
    for (size_t off = 0; off < n; off += 32) {
        std::string line;
        for (size_t i = off; i < n && i < off + 32; ++i) {
            std::snprintf(buf, sizeof buf, i == off ? "%02x" : " %02x", p[i]);
            line += buf;
        }
        if (off != 0 && line == prev && off + 32 < n) {
            if (!starred)
                out += "*\n";
            starred = true;
            continue;
        }
        starred = false;
        prev = line;
        std::snprintf(buf, sizeof buf, "%04zx ", off);
        out += buf + line + "\n";
    }
    return out;
}

// Compares text with tests/fixtures/golden/<name>, or rewrites the file (L2G_GOLDEN_UPDATE=1).
inline void golden_check(const std::string& name, const std::string& actual)
{
    const std::string path = std::string(L2G_SOURCE_DIR) + "/tests/fixtures/golden/" + name;
    const char* update = std::getenv("L2G_GOLDEN_UPDATE");
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " is missing; L2G_GOLDEN_UPDATE=1 writes it";
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (expected == actual)
        return;
    std::istringstream e(expected), a(actual);
    std::string le, la, section;
    for (size_t n = 1;; ++n) {
        const bool he = bool(std::getline(e, le)), ha = bool(std::getline(a, la));
        if (he && le.rfind("## ", 0) == 0)
            section = le;
        if (he && ha && le == la)
            continue;
        ADD_FAILURE() << path << " differs at line " << n << " (section \"" << section << "\")\n"
                      << "  expected: " << (he ? le : "<end of file>") << "\n"
                      << "  actual:   " << (ha ? la : "<end of output>") << "\n"
                      << "L2G_GOLDEN_UPDATE=1 rewrites the file if the change is intended";
        return;
    }
}
