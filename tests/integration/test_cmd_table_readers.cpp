// The readers of the command table do what its rows say: the command language (its words make
// the row's code, with the target and the argument at the row's octets and no octet elsewhere)
// and the daemon's configuration record (what it keeps, and by which target).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "api/ski_lldp_cmd.h"
#include "cmdlang/cmdlang.h"
#include "daemon/config_record.h"
#include "mgmt/mgmt_check.h"
#include "mgmt/mgmt_proto.h"

namespace {

l2g::cmdlang::PortTable ports28()
{
    std::vector<std::string> names;
    for (int i = 0; i < 28; ++i)
        names.push_back("ge" + std::to_string(i + 1));
    return l2g::cmdlang::PortTable(names);
}

uint32_t u32_at(const uint8_t* b, uint32_t off)
{
    uint32_t v;
    std::memcpy(&v, b + off, sizeof v);
    return v;
}

// The words after a write command's own words: a value the language takes.
const std::map<uint32_t, std::string> kWriteArgs = {
    {SKI_LLDP_ENABLE_SET, ""},
    {SKI_LLDP_PORT_SET, "rx"},
    {SKI_LLDP_HOLDTIME_SET, "4"},
    {SKI_LLDP_TX_INTERVAL_SET, "30"},
    {SKI_LLDP_REINIT_DELAY_SET, "2"},
    {SKI_LLDP_STATISTICS_CLEAR, ""},
    {SKI_LLDP_DISABLE_ACTION_SET, "flood"},
    {SKI_LLDP_PORT_TLV_SEL_SET, "port-desc,mgmt-addr"},
    {SKI_LLDP_PORT_TLV_PVID_ENABLE_SET, "on"},
    {SKI_LLDP_PORT_TLV_VLANMASK_SET, "10,4094"},
    {SKI_LLDP_TX_DELAY_SET, "3"},
    {SKI_LLDP_MED_FAST_REPEAT_COUNT_SET, "4"},
    {SKI_LLDP_MED_NETWORK_POLICY_SET, "3 application voice vlan 10 priority 5"},
    {SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET, "on"},
    {SKI_LLDP_PORT_MED_TLV_SEL_SET, "location,inventory"},
    {SKI_LLDP_PORT_MED_ENABLE_SET, "on"},
    {SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET, "0,3"},
    {SKI_LLDP_PORT_MED_LOCATION_SET, "elin 1234567890"},
    {SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR, ""},
    {SKI_LLDP_MED_INVENTORY_SET, "model X1"},
    {SKI_LLDP_NALVO_SET, "model X1"},
};

// The line of a write row: its group, the port where configure port and clear neighbors take
// one, the first of its words, then the value.
std::string line_of(const ski_lldp_cmd_t& c)
{
    const std::string group = c.cli_group;
    std::string word = c.cli_word;
    word = word.substr(0, word.find('|'));
    std::string line = group;
    if (group == "configure port")
        line += " ge6";
    line += " " + word;
    if (group == "clear" && word == "neighbors")
        line += " ge6";
    const std::string& args = kWriteArgs.at(c.code);
    if (!args.empty())
        line += " " + args;
    return line;
}

TEST(CmdTableReaders, WriteWordsMakeTheRowsCodeWithItsOctets)
{
    const auto ports = ports28();
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table) {
        if (c.dir != SKI_LLDP_DIR_WRITE)
            continue;
        const std::string line = line_of(c);
        SCOPED_TRACE(std::string(c.name) + ": " + line);
        l2g::cmdlang::ParseResult r;
        l2g::cmdlang::ParseError err;
        ASSERT_TRUE(l2g::cmdlang::parse_line(line, ports, r, err)) << err.message;
        ASSERT_EQ(r.requests.size(), 1u);
        EXPECT_EQ(r.requests[0].code, c.code);
        const uint8_t* b = r.requests[0].block.data();
        if (c.target == SKI_LLDP_TARGET_PORT) {
            EXPECT_EQ(u32_at(b, c.target_off), 5u);
        }
        if (c.target == SKI_LLDP_TARGET_SLOT) {
            EXPECT_EQ(u32_at(b, c.target_off), 3u);
        }
        for (uint32_t i = 0; i < SKI_LLDP_PARAM_SIZE; ++i) {
            const bool target = c.target != SKI_LLDP_TARGET_AGENT && i >= c.target_off && i < c.target_off + 4;
            const bool arg = i >= c.in_off && i < c.in_off + c.in_size;
            if (!target && !arg) {
                ASSERT_EQ(b[i], 0) << "octet " << i << " outside the row's octets";
            }
        }
    }
}

// get reaches every read row by its word and by its constant name, and puts the port or slot
// at the row's target octets and nothing anywhere else; write names are not read commands.
TEST(CmdTableReaders, GetMakesEveryReadRowWithItsTargetOnly)
{
    const auto ports = ports28();
    size_t reads = 0;
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table) {
        SCOPED_TRACE(c.name);
        const l2g::cmdlang::ReadCommand* by_name = l2g::cmdlang::read_command(c.name);
        if (c.dir != SKI_LLDP_DIR_READ) {
            EXPECT_EQ(by_name, nullptr);
            continue;
        }
        ++reads;
        const l2g::cmdlang::ReadCommand* rc = l2g::cmdlang::read_command(c.cli_word);
        ASSERT_NE(rc, nullptr);
        EXPECT_EQ(by_name, rc);
        EXPECT_EQ(rc->code, c.code);
        std::vector<std::string> words = {"get", c.cli_word};
        if (c.target != SKI_LLDP_TARGET_AGENT)
            words.push_back(c.target == SKI_LLDP_TARGET_SLOT ? "3" : "ge6");
        std::vector<l2g::cmdlang::Request> out;
        l2g::cmdlang::ParseError err;
        ASSERT_TRUE(l2g::cmdlang::parse_get(words, ports, out, err)) << err.message;
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].code, c.code);
        const uint8_t* b = out[0].block.data();
        for (uint32_t i = 0; i < SKI_LLDP_PARAM_SIZE; ++i) {
            const bool target = c.target != SKI_LLDP_TARGET_AGENT && i >= c.target_off && i < c.target_off + 4;
            if (!target) {
                ASSERT_EQ(b[i], 0) << "octet " << i << " outside the target";
            }
        }
        if (c.target != SKI_LLDP_TARGET_AGENT) {
            EXPECT_EQ(u32_at(b, c.target_off), c.target == SKI_LLDP_TARGET_SLOT ? 3u : 5u);
            // The agent's commands take nothing more; the others want their ports or slots.
            words.pop_back();
            EXPECT_FALSE(l2g::cmdlang::parse_get(words, ports, out, err));
        } else {
            words.push_back("ge6");
            EXPECT_FALSE(l2g::cmdlang::parse_get(words, ports, out, err));
        }
    }
    EXPECT_EQ(l2g::cmdlang::kReadCommands.size(), reads);
}

// The configuration record keeps exactly the rows the table marks, one entry per code and
// target: a second command for the same target takes the first one's place, another target
// gets an entry of its own, and an agent-wide setting has one entry whatever its block holds.
TEST(CmdTableReaders, TheConfigurationRecordKeepsWhatTheTableSaysByItsTarget)
{
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table) {
        SCOPED_TRACE(c.name);
        auto block = [&](uint32_t target, uint8_t fill) {
            std::vector<uint8_t> b(SKI_LLDP_PARAM_SIZE, fill);
            if (c.target != SKI_LLDP_TARGET_AGENT)
                std::memcpy(b.data() + c.target_off, &target, 4);
            return b;
        };
        l2g::ConfigRecord r;
        r.note(c.code, block(5, 0x11).data());
        r.note(c.code, block(5, 0x22).data());
        r.note(c.code, block(7, 0x33).data());
        const auto s = r.snapshot();
        if (!c.recorded) {
            EXPECT_TRUE(s.empty());
            continue;
        }
        if (c.target == SKI_LLDP_TARGET_AGENT) {
            ASSERT_EQ(s.size(), 1u);
            EXPECT_EQ(s[0].block[SKI_LLDP_PARAM_SIZE - 1], 0x33);
            continue;
        }
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].code, c.code);
        EXPECT_EQ(u32_at(s[0].block.data(), c.target_off), 5u);
        EXPECT_EQ(s[0].block[SKI_LLDP_PARAM_SIZE - 1], 0x22);
        EXPECT_EQ(u32_at(s[1].block.data(), c.target_off), 7u);
    }
}

// The socket answers a command as a read (the block back, read access enough) exactly when its
// row is a read; a code without a row keeps the boundary at the first read code.
TEST(CmdTableReaders, TheSocketTakesTheRowsDirection)
{
    using namespace l2g::mgmt;
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_read_code(c.code), c.dir == SKI_LLDP_DIR_READ);
        EXPECT_EQ(command_allowed(c.code, Access::kRead), c.dir == SKI_LLDP_DIR_READ);
        EXPECT_TRUE(command_allowed(c.code, Access::kWrite));
    }
    for (uint32_t code : {0u, 0x5000u, 0x5016u, 0x5200u})
        EXPECT_FALSE(is_read_code(code)) << code;
    for (uint32_t code : {0x5217u, 0x5300u, 0xFFFFFFFFu})
        EXPECT_TRUE(is_read_code(code)) << code;
}

}  // namespace
