// The command table of api/ski_lldp_cmd.h: each code, name and word once; the octets of every row
// inside the block and apart; the read commands exactly the 0x52xx codes; and, through the
// multiplexer on the simulated switch, every row reached with its target read where the row
// says and a read command's result written only where the row says.
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "api/ski_lldp_cmd.h"
#include "ski/ski_lldp.h"
#include "support/test_config_support.h"

namespace {

std::string row_name(const ski_lldp_cmd_t& c) { return c.name; }

TEST(CmdTable, CodesNamesAndWordsAreThereOnceEach)
{
    std::set<uint32_t> codes;
    std::set<std::string> names;
    std::set<std::pair<std::string, std::string>> words;
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table) {
        EXPECT_TRUE(codes.insert(c.code).second) << row_name(c);
        EXPECT_TRUE(names.insert(c.name).second) << row_name(c);
        EXPECT_TRUE(words.insert({c.cli_group, c.cli_word}).second) << row_name(c);
        EXPECT_EQ(ski_lldp_cmd_find(c.code), &c);
        EXPECT_EQ(ski_lldp_cmd_find_name(c.name), &c);
        EXPECT_EQ(std::string(c.name).rfind("SKI_LLDP_", 0), 0u) << row_name(c);
        EXPECT_FALSE(std::string(c.cli_word).empty()) << row_name(c);
    }
    EXPECT_EQ(ski_lldp_cmd_find_name("SKI_LLDP_PORT"), nullptr);
    EXPECT_EQ(ski_lldp_cmd_find_name("SKI_LLDP_PORT_GET_"), nullptr);
}

TEST(CmdTable, NamesAreTheConstantsOfTheirCodes)
{
    // A few rows spelt out: the name is the constant's own, not a look-alike.
    const std::pair<uint32_t, const char*> rows[] = {
        {SKI_LLDP_ENABLE_SET, "SKI_LLDP_ENABLE_SET"},
        {SKI_LLDP_PORT_MED_LOCATION_SET, "SKI_LLDP_PORT_MED_LOCATION_SET"},
        {SKI_LLDP_NALVO_SET, "SKI_LLDP_NALVO_SET"},
        {0x5202, "SKI_LLDP_PORT_GET"},
        {0x5216, "SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET"},
    };
    for (const auto& [code, name] : rows) {
        ASSERT_NE(ski_lldp_cmd_find(code), nullptr) << name;
        EXPECT_STREQ(ski_lldp_cmd_find(code)->name, name);
    }
}

TEST(CmdTable, ReadCommandsAreExactlyThe52xxCodes)
{
    // The write codes 0x5001 and up, then the read codes 0x5201 and up, each without a gap; today
    // 0x5001..0x5015 and 0x5201..0x5216.
    size_t writes = 0;
    while (writes < std::size(ski_lldp_cmd_table) && ski_lldp_cmd_table[writes].code < 0x5200)
        ++writes;
    EXPECT_EQ(ski_lldp_cmd_table[writes - 1].code, SKI_LLDP_NALVO_SET);
    EXPECT_EQ(ski_lldp_cmd_table[std::size(ski_lldp_cmd_table) - 1].code, SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET);
    for (size_t i = 0; i < std::size(ski_lldp_cmd_table); ++i) {
        const ski_lldp_cmd_t& c = ski_lldp_cmd_table[i];
        const bool write = i < writes;
        EXPECT_EQ(c.code, write ? 0x5001u + i : 0x5201u + (i - writes)) << row_name(c);
        EXPECT_EQ(c.dir, write ? SKI_LLDP_DIR_WRITE : SKI_LLDP_DIR_READ) << row_name(c);
        EXPECT_EQ(std::string(c.cli_group) == "get", !write) << row_name(c);
    }
    for (uint32_t code : {0x5000u, 0x5016u, 0x5200u, 0x5217u, 0x5301u})
        EXPECT_EQ(ski_lldp_cmd_find(code), nullptr) << std::hex << code;
}

uint32_t kind_size(uint8_t kind)
{
    switch (kind) {
    case SKI_LLDP_REC_NONE: return 0;
    case SKI_LLDP_REC_U8: return 1;
    case SKI_LLDP_REC_U16: return 2;
    case SKI_LLDP_REC_U32: return 4;
    case SKI_LLDP_REC_STRING: return SKI_LLDP_PARAM_SIZE - SKI_LLDP_OFF_INDEX_DATA;
    case SKI_LLDP_REC_TLV_SEL: return sizeof(lldp_tlv_sel_t);
    case SKI_LLDP_REC_MED_TLV_SEL: return sizeof(lldp_med_tlv_sel_t);
    case SKI_LLDP_REC_VLAN_MASK: return sizeof(lldp_vlan_mask_t);
    case SKI_LLDP_REC_MED_POLICY: return sizeof(lldp_med_policy_t);
    case SKI_LLDP_REC_MED_LOCATION: return sizeof(lldp_med_location_t);
    case SKI_LLDP_REC_PORT_ENTRY: return sizeof(lldp_port_entry_t);
    case SKI_LLDP_REC_STATISTIC: return sizeof(lldp_statistic_t);
    case SKI_LLDP_REC_TLV_OVERLOAD: return sizeof(lldp_tlv_overload_t);
    case SKI_LLDP_REC_DISPLAY_ENTRY: return sizeof(display_entry_t);
    case SKI_LLDP_REC_DISPLAY_MED_ENTRY: return sizeof(display_med_entry_t);
    }
    ADD_FAILURE() << "unknown kind " << int(kind);
    return 0;
}

bool apart(uint32_t a, uint32_t an, uint32_t b, uint32_t bn) { return an == 0 || bn == 0 || a + an <= b || b + bn <= a; }

TEST(CmdTable, OctetsLieInsideTheBlockApartAndAsWideAsTheirRecords)
{
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table) {
        const uint32_t tn = c.target == SKI_LLDP_TARGET_AGENT ? 0 : 4;
        EXPECT_EQ(c.in_size, kind_size(c.in_kind)) << row_name(c);
        EXPECT_EQ(c.out_size, kind_size(c.out_kind)) << row_name(c);
        EXPECT_LE(c.target_off + tn, SKI_LLDP_PARAM_SIZE) << row_name(c);
        EXPECT_LE(c.in_off + c.in_size, SKI_LLDP_PARAM_SIZE) << row_name(c);
        EXPECT_LE(c.out_off + c.out_size, SKI_LLDP_PARAM_SIZE) << row_name(c);
        EXPECT_TRUE(apart(c.target_off, tn, c.in_off, c.in_size)) << row_name(c);
        EXPECT_TRUE(apart(c.target_off, tn, c.out_off, c.out_size)) << row_name(c);
        EXPECT_TRUE(apart(c.in_off, c.in_size, c.out_off, c.out_size)) << row_name(c);
        // Writes return nothing; reads return one value or record.
        EXPECT_EQ(c.out_kind == SKI_LLDP_REC_NONE, c.dir == SKI_LLDP_DIR_WRITE) << row_name(c);
        if (c.target == SKI_LLDP_TARGET_AGENT) {
            EXPECT_EQ(c.target_off, 0u) << row_name(c);
        }
    }
    // The largest record fills the block behind the port and the neighbor index.
    const ski_lldp_cmd_t* v = ski_lldp_cmd_find(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET);
    EXPECT_EQ(v->out_off + v->out_size, SKI_LLDP_PARAM_SIZE);
}

TEST(CmdTable, TheRunningConfigurationRecordsEveryWriteButTheTwoClears)
{
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table) {
        const bool action = c.code == SKI_LLDP_STATISTICS_CLEAR || c.code == SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR;
        EXPECT_EQ(c.recorded != 0, c.dir == SKI_LLDP_DIR_WRITE && !action) << row_name(c);
    }
}

TEST(CmdTable, WordsFindTheirRow)
{
    const struct {
        const char* group;
        const char* word;
        uint32_t code;   // 0: none
    } cases[] = {
        {"configure lldp", "on", SKI_LLDP_ENABLE_SET},
        {"configure lldp", "off", SKI_LLDP_ENABLE_SET},
        {"configure lldp", "on|off", 0},
        {"configure lldp", "o", 0},
        {"configure lldp", "tx-interval", SKI_LLDP_TX_INTERVAL_SET},
        {"configure port", "med", SKI_LLDP_PORT_MED_ENABLE_SET},
        {"configure port", "med-tlvs", SKI_LLDP_PORT_MED_TLV_SEL_SET},
        {"configure", "proprietary", SKI_LLDP_NALVO_SET},
        {"clear", "neighbors", SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR},
        {"get", "port-mode", SKI_LLDP_PORT_GET},
        {"get", "statistics", SKI_LLDP_STATISTIC_GET},
        {"clear", "statistics", SKI_LLDP_STATISTICS_CLEAR},
        {"get", "mode", 0},
        {"configure med", "", 0},
    };
    for (const auto& k : cases) {
        const ski_lldp_cmd_t* c = ski_lldp_cmd_find_words(k.group, k.word);
        EXPECT_EQ(c ? c->code : 0u, k.code) << k.group << " / " << k.word;
    }
}

// ---------------------------------------------------------------------------------------------
// Through the multiplexer
// ---------------------------------------------------------------------------------------------

class CmdTableMux : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        ASSERT_EQ(ski_lldp_init(), 0);
    }

    // A block the agent takes for the row: target valid (port 5, slot 0 or index 5) unless
    // `target` is given, the arguments zero except a port mode.
    static ski_lldp_param_t block_for(const ski_lldp_cmd_t& c, uint32_t target = 5, uint8_t fill = 0)
    {
        ski_lldp_param_t p;
        std::memset(p.octets, fill, sizeof p.octets);
        if (c.target != SKI_LLDP_TARGET_AGENT) {
            const uint32_t t = c.target == SKI_LLDP_TARGET_SLOT && target == 5 ? 0u : target;
            EXPECT_TRUE(ski_lldp_param_write(p, c.target_off, t));
        }
        if (c.in_kind != SKI_LLDP_REC_NONE && c.in_size <= 4)
            std::memset(p.octets + c.in_off, 0, c.in_size);
        if (c.code == SKI_LLDP_PORT_SET)
            p.octets[c.in_off] = LLDP_PORT_MODE_TXRX;
        if (c.in_kind == SKI_LLDP_REC_STRING)
            p.octets[c.in_off] = '\0';
        return p;
    }
};

TEST_F(CmdTableMux, EveryRowIsReached)
{
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table) {
        if (c.code == SKI_LLDP_ENABLE_SET)
            continue;   // the value 0 keeps the agent off; walked below with its refusal
        ski_lldp_param_t p = block_for(c);
        EXPECT_EQ(sim_.command(c.code, &p), 0) << row_name(c);
    }
    ski_lldp_param_t p = block_for(*ski_lldp_cmd_find(SKI_LLDP_ENABLE_SET));
    EXPECT_TRUE(ski_lldp_param_write(p, SKI_LLDP_OFF_VALUE, 7u));
    EXPECT_EQ(sim_.command(SKI_LLDP_ENABLE_SET, &p), int32_t(SYS_ERR_INPUT));
    EXPECT_EQ(sim_.command(0x5217, &p), SKI_LLDP_ERR_UNKNOWN_CMD);
}

TEST_F(CmdTableMux, TheTargetIsReadWhereTheRowSays)
{
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table) {
        if (c.target == SKI_LLDP_TARGET_AGENT)
            continue;
        ski_lldp_param_t p = block_for(c, 999);
        const int32_t want = int32_t(c.target == SKI_LLDP_TARGET_PORT ? SYS_ERR_PORT_ID : SYS_ERR_INPUT);
        EXPECT_EQ(sim_.command(c.code, &p), want) << row_name(c);
    }
}

TEST_F(CmdTableMux, AReadCommandWritesOnlyItsResult)
{
    {
        LLDP_LOCK();
        lldp_remote_table_change_time = 0x01020304;
    }
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table) {
        if (c.dir != SKI_LLDP_DIR_READ)
            continue;
        const ski_lldp_param_t sent = block_for(c, 5, 0xA5);
        ski_lldp_param_t p = sent;
        ASSERT_EQ(sim_.command(c.code, &p), 0) << row_name(c);
        bool changed = false;
        for (uint32_t i = 0; i < SKI_LLDP_PARAM_SIZE; ++i) {
            const bool result = i >= c.out_off && i < c.out_off + c.out_size;
            if (result)
                changed |= p.octets[i] != sent.octets[i];
            else
                ASSERT_EQ(p.octets[i], sent.octets[i]) << row_name(c) << ": octet " << i << " outside the result";
        }
        EXPECT_TRUE(changed) << row_name(c) << ": nothing written at the result";
    }
}

}  // namespace
