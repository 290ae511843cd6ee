// Golden comparison of the agent: for one fixed configuration of the simulated switch (every TLV
// family, LLDP-MED with bound policies, a location of each format, inventory and proprietary
// strings, VLAN names, a trunk, a PoE port) with neighbors (a cable between two of its ports, an
// LLDP-MED endpoint, a plain host), the test records
//   frames.txt  every frame sent as hex, the shutdown LLDPDUs of one port and of the agent
//               going off included;
//   blocks.txt  the whole 3844-octet block of every read command of the multiplexer (several
//               ports, with and without a neighbor; several slots and indexes) and its result;
//   log.txt     the debug lines, system-log entries and console text of the run;
// and compares them with tests/fixtures/golden/. Everything runs on the virtual clock, so the
// files hold no wall-clock time. The only masked value: the source line numbers that debug lines
// carry ("(file.cpp,N)" becomes "(file.cpp,#)"), which move with any edit of the code; and the
// lines the two agent threads print while they start at the same time are sorted.
//
// L2G_GOLDEN_UPDATE=1 ./test_golden rewrites the files instead of comparing (review the diff).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "proto/lldp/proto_lldp.h"
#include "ski/ski_lldp.h"
#include "support/golden.h"

namespace {

// One multiplexer request: a block built from fields at offsets.
struct Req {
    uint32_t code;
    ski_lldp_param_t p{};
    template <class T>
    Req& put(uint32_t off, const T& v)
    {
        ski_lldp_param_write(p, off, v);
        return *this;
    }
    Req& str(uint32_t off, const std::string& s)
    {
        std::memcpy(p.octets + off, s.c_str(), s.size() + 1);
        return *this;
    }
};
Req cmd(uint32_t code) { return Req{code}; }
Req on_port(uint32_t code, uint32_t port) { return Req{code}.put(SKI_LLDP_OFF_PORT, port); }
Req mode(uint32_t port, uint8_t m) { return Req{SKI_LLDP_PORT_SET}.put(SKI_LLDP_OFF_MODE, m).put(SKI_LLDP_OFF_MODE_PORT, port); }

lldp_med_location_t location(uint8_t coord_len, const std::string& civic, const std::string& elin)
{
    lldp_med_location_t l{};
    l.coord_len = coord_len;
    for (uint8_t i = 0; i < coord_len; ++i)
        l.coord[i] = uint8_t(0x51 + 7 * i);
    l.civic_len = uint16_t(civic.size());
    std::memcpy(l.civic, civic.data(), civic.size());
    l.elin_len = uint16_t(elin.size());
    std::memcpy(l.elin, elin.data(), elin.size());
    return l;
}

// The configuration, as the management requests that make it.
std::vector<Req> configuration()
{
    using fb::med_policy;
    const lldp_tlv_sel_t all{1, 1, 1, 1, 1, 1, 1, 1};
    const lldp_med_tlv_sel_t med_all{1, 1, 1, 1};
    lldp_vlan_mask_t vlans{};
    vlans.word[0] = (1u << 20) | (1u << 30);
    lldp_vlan_mask_t voice{};
    voice.word[0] = 1u << 20;
    std::vector<Req> r = {
        cmd(SKI_LLDP_ENABLE_SET).put(0, uint32_t(1)),
        cmd(SKI_LLDP_TX_INTERVAL_SET).put(0, uint32_t(20)),
        cmd(SKI_LLDP_HOLDTIME_SET).put(0, uint8_t(3)),
        cmd(SKI_LLDP_REINIT_DELAY_SET).put(0, uint8_t(3)),
        cmd(SKI_LLDP_TX_DELAY_SET).put(0, uint16_t(1)),
        cmd(SKI_LLDP_DISABLE_ACTION_SET).put(0, uint32_t(1)),
        cmd(SKI_LLDP_MED_FAST_REPEAT_COUNT_SET).put(0, uint8_t(3)),
        cmd(SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET).put(0, uint32_t(1)),
        cmd(SKI_LLDP_MED_NETWORK_POLICY_SET).put(0, uint32_t(0)).put(4, med_policy(1, 20, 1, 5, 46)),
        cmd(SKI_LLDP_MED_NETWORK_POLICY_SET).put(0, uint32_t(1)).put(4, med_policy(2, 20, 1, 4, 24)),
        cmd(SKI_LLDP_MED_NETWORK_POLICY_SET).put(0, uint32_t(5)).put(4, med_policy(7, 30, 0, 3, 34)),
        mode(kGoldenCableA, LLDP_PORT_MODE_TXRX),
        mode(kGoldenCableB, LLDP_PORT_MODE_TXRX),
        mode(kGoldenPoe, LLDP_PORT_MODE_TXRX),
        mode(kGoldenTrunk, LLDP_PORT_MODE_TXRX),
        mode(kGoldenQuiet, LLDP_PORT_MODE_TX),
        on_port(SKI_LLDP_PORT_TLV_SEL_SET, kGoldenCableA).put(4, all),
        on_port(SKI_LLDP_PORT_TLV_SEL_SET, kGoldenCableB).put(4, lldp_tlv_sel_t{1, 1, 0, 1, 1, 0, 1, 0}),
        on_port(SKI_LLDP_PORT_TLV_SEL_SET, kGoldenPoe).put(4, all),
        on_port(SKI_LLDP_PORT_TLV_SEL_SET, kGoldenTrunk).put(4, all),
        on_port(SKI_LLDP_PORT_TLV_PVID_ENABLE_SET, kGoldenCableA).put(4, uint32_t(1)),
        on_port(SKI_LLDP_PORT_TLV_PVID_ENABLE_SET, kGoldenPoe).put(4, uint32_t(1)),
        on_port(SKI_LLDP_PORT_TLV_VLANMASK_SET, kGoldenCableA).put(4, vlans),
        on_port(SKI_LLDP_PORT_TLV_VLANMASK_SET, kGoldenPoe).put(4, voice),
        on_port(SKI_LLDP_PORT_MED_ENABLE_SET, kGoldenCableA).put(4, uint32_t(1)),
        on_port(SKI_LLDP_PORT_MED_ENABLE_SET, kGoldenCableB).put(4, uint32_t(1)),
        on_port(SKI_LLDP_PORT_MED_ENABLE_SET, kGoldenPoe).put(4, uint32_t(1)),
        on_port(SKI_LLDP_PORT_MED_TLV_SEL_SET, kGoldenCableA).put(4, med_all),
        on_port(SKI_LLDP_PORT_MED_TLV_SEL_SET, kGoldenCableB).put(4, lldp_med_tlv_sel_t{0, 1, 0, 1}),
        on_port(SKI_LLDP_PORT_MED_TLV_SEL_SET, kGoldenPoe).put(4, med_all),
        on_port(SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET, kGoldenCableA).put(4, uint32_t(0x23)),
        on_port(SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET, kGoldenPoe).put(4, uint32_t(0x03)),
        on_port(SKI_LLDP_PORT_MED_LOCATION_SET, kGoldenCableA).put(4, location(16, "", "")),
        on_port(SKI_LLDP_PORT_MED_LOCATION_SET, kGoldenCableB)
            .put(4, location(0, std::string("\x0a\x02US\x01\x02TX\x03\x06" "Austin\x13\x03" "100", 19), "")),
        on_port(SKI_LLDP_PORT_MED_LOCATION_SET, kGoldenPoe).put(4, location(0, "", "5125550100")),
    };
    const char* inventory[] = {"HW 2.1", "FW 7.0.3", "SW 7.0.3-g", "SN-GOLD-0001", "maker", "GS-28P", "asset 42"};
    for (uint32_t i = 0; i < 7; ++i)
        r.push_back(cmd(SKI_LLDP_MED_INVENTORY_SET).put(0, 5 + i).str(4, inventory[i]));
    const char* proprietary[] = {"GS-28P", "7.0.3", "02:00:00:00:00:01", "http://golden.example/"};
    for (uint32_t i = 0; i < 4; ++i)
        r.push_back(cmd(SKI_LLDP_NALVO_SET).put(0, 2 + i).str(4, proprietary[i]));
    return r;
}

class Golden : public SimFixture {};

TEST_F(Golden, FramesBlocksAndLogOfAFixedConfiguration)
{
    golden_model(sim_);
    ASSERT_EQ(load(), 0);
    // Both agent threads run at once until their first sleep: what they print then is kept
    // apart and sorted.
    const auto startup = sim_.debug_lines();
    sim_.clear_records();
    for (auto& r : configuration())
        ASSERT_EQ(sim_.command(r.code, &r.p), 0) << ski_lldp_cmd_find(r.code)->name;
    golden_neighbors(sim_);
    ASSERT_TRUE(sim_.advance_seconds(25));
    // The quiet port stops: its last LLDPDU is a shutdown.
    auto off = mode(kGoldenQuiet, LLDP_PORT_MODE_DISABLE);
    ASSERT_EQ(sim_.command(off.code, &off.p), 0);
    ASSERT_TRUE(sim_.advance_seconds(2));

    // Every read command: agent-wide once, per port on ports with and without a neighbor, per
    // slot on the slots with and without a policy, per neighbor index 0 and 1.
    const uint32_t ports[] = {kGoldenCableA, kGoldenCableB, kGoldenPoe, kGoldenTrunk, kGoldenQuiet, 9};
    std::string blocks;
    for (const auto& c : kSkiLldpCommands) {
        if (c.dir != SKI_LLDP_DIR_READ)
            continue;
        std::vector<std::pair<std::string, Req>> asks;
        const bool remote = c.code == SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET || c.code == SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET;
        if (c.code == SKI_LLDP_MED_NETWORK_POLICY_GET) {
            for (uint32_t i : {0u, 1u, 5u, 31u})
                asks.push_back({"index " + std::to_string(i), cmd(c.code).put(SKI_LLDP_OFF_INDEX, i)});
        } else if (c.code == SKI_LLDP_PORT_GET) {
            for (uint32_t p : ports)
                asks.push_back({"port " + std::to_string(p), cmd(c.code).put(SKI_LLDP_OFF_MODE_PORT, p)});
        } else if (remote) {
            for (uint32_t p : ports)
                for (uint8_t i : {0, 1})
                    asks.push_back({"port " + std::to_string(p) + " index " + std::to_string(i),
                                    on_port(c.code, p).put(SKI_LLDP_OFF_REMOTE_IDX, i)});
        } else if (c.code == SKI_LLDP_ENABLE_GET || c.code == SKI_LLDP_STATISTIC_GET || c.code == SKI_LLDP_DISABLE_ACTION_GET ||
                   c.code == SKI_LLDP_TX_DELAY_GET || c.code == SKI_LLDP_MED_FAST_REPEAT_COUNT_GET ||
                   c.code == SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET || c.code == SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET) {
            asks.push_back({"agent", cmd(c.code)});
        } else {
            for (uint32_t p : ports)
                asks.push_back({"port " + std::to_string(p), on_port(c.code, p)});
        }
        for (auto& [what, r] : asks) {
            const int32_t result = sim_.command(r.code, &r.p);
            blocks += "## " + std::string(c.name) + " " + what + " result " + std::to_string(result) + "\n" +
                      golden_hex(r.p.octets, SKI_LLDP_PARAM_SIZE);
        }
    }

    // The agent goes off: every transmitting port sends a shutdown LLDPDU. LLDP frames are
    // filtered first: flooded, the shutdown from the cable would circle between its two ends.
    for (auto r : {cmd(SKI_LLDP_DISABLE_ACTION_SET).put(0, uint32_t(0)), cmd(SKI_LLDP_ENABLE_SET).put(0, uint32_t(0))})
        ASSERT_EQ(sim_.command(r.code, &r.p), 0);
    ASSERT_TRUE(sim_.advance_seconds(2));

    std::string frames;
    int n = 0;
    for (const auto& f : sim_.sent()) {
        std::string ports;
        for (uint32_t p : f.ports)
            ports += " " + std::to_string(p);
        frames += "## frame " + std::to_string(n++) + " ports" + ports + " vid " + std::to_string(f.vid) + " flags " +
                  std::to_string(f.flags) + " result " + std::to_string(f.result) + " length " +
                  std::to_string(f.octets.size()) + "\n" + golden_hex(f.octets.data(), f.octets.size());
    }

    const std::regex src_line(R"((\.(cpp|h),)[0-9]+\))");
    auto line = [&](const SimSwitch::DebugLine& d) {
        return std::to_string(d.level) + " " + std::to_string(d.category) + " " + d.func + ": " +
               std::regex_replace(d.text, src_line, "$1#)") + (d.text.ends_with('\n') ? "" : "\n");
    };
    std::vector<std::string> first;
    for (const auto& d : startup)
        first.push_back(line(d));
    std::sort(first.begin(), first.end());
    std::string log = "## debug lines of the start, sorted (level category function: text)\n";
    for (const auto& l : first)
        log += l;
    log += "## debug lines (level category function: text)\n";
    for (const auto& d : sim_.debug_lines())
        log += line(d);
    log += "## system log (facility severity: text)\n";
    for (const auto& s : sim_.syslog())
        log += std::to_string(s.facility) + " " + std::to_string(s.severity) + ": " + s.text +
               (s.text.ends_with('\n') ? "" : "\n");
    log += "## console\n" + sim_.console();

    golden_check("frames.txt", frames);
    golden_check("blocks.txt", blocks);
    golden_check("log.txt", log);
}

}  // namespace
