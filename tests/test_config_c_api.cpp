// The C header of the exported operations: the C compiler's view of every record and code
// agrees with the agent's, and the operations answer when called through the C declarations.
#include <map>
#include <string>

#include "c_api_check.h"
#include "ski/ski_lldp.h"
#include "support/frame_builder.h"
#include "support/test_config_support.h"

namespace {

#define L2G_SIZE(r) {"sizeof " #r, sizeof(r)},
#define L2G_FIELD(r, f) {#r "." #f, offsetof(r, f)},
const l2g_c_layout_t kCxxLayout[] = {
#include "c_api_fields.h"
};
#undef L2G_SIZE
#undef L2G_FIELD

TEST(CApi, RecordLayoutsAgreeWithTheAgent)
{
    size_t n = 0;
    const l2g_c_layout_t* c = l2g_c_layout(&n);
    ASSERT_EQ(n, std::size(kCxxLayout));
    for (size_t i = 0; i < n; ++i) {
        EXPECT_STREQ(c[i].name, kCxxLayout[i].name);
        EXPECT_EQ(c[i].value, kCxxLayout[i].value) << kCxxLayout[i].name;
    }
}

TEST(CApi, CommandCodesAndKindsAgreeWithTheAgent)
{
    size_t n = 0;
    const uint32_t* codes = l2g_c_command_codes(&n);
    ASSERT_EQ(n, SKI_LLDP_CMD_NUM);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(codes[i], ski_lldp_cmd_table[i].code) << ski_lldp_cmd_table[i].name;
    const uint32_t* kinds = l2g_c_change_kinds(&n);
    ASSERT_EQ(n, LLDP_CHANGE_KIND_NUM);
    for (uint32_t k = 0; k < n; ++k)
        EXPECT_EQ(kinds[k], k) << lldp_changeKind_name(k);
    EXPECT_EQ(l2g_c_block_size(), sizeof(ski_lldp_param_t));
}

TEST(CApi, CommandTableAgreesWithTheAgent)
{
    // The same rows, compiled by the C compiler: every field of every row as the multiplexer has it.
    size_t n = 0;
    const ski_lldp_cmd_t* c = l2g_c_command_table(&n);
    ASSERT_EQ(n, std::size(ski_lldp_cmd_table));
    for (size_t i = 0; i < n; ++i) {
        const ski_lldp_cmd_t& a = ski_lldp_cmd_table[i];
        SCOPED_TRACE(a.name);
        EXPECT_EQ(c[i].code, a.code);
        EXPECT_STREQ(c[i].name, a.name);
        EXPECT_STREQ(c[i].cli_group, a.cli_group);
        EXPECT_STREQ(c[i].cli_word, a.cli_word);
        EXPECT_EQ(c[i].dir, a.dir);
        EXPECT_EQ(c[i].target, a.target);
        EXPECT_EQ(c[i].target_off, a.target_off);
        EXPECT_EQ(c[i].in_kind, a.in_kind);
        EXPECT_EQ(c[i].in_off, a.in_off);
        EXPECT_EQ(c[i].in_size, a.in_size);
        EXPECT_EQ(c[i].out_kind, a.out_kind);
        EXPECT_EQ(c[i].out_off, a.out_off);
        EXPECT_EQ(c[i].out_size, a.out_size);
        EXPECT_EQ(c[i].recorded, a.recorded);
    }
}

class CApiOps : public SimFixture {};

TEST_F(CApiOps, ExportedOperationsAnswerThroughTheCDeclarations)
{
    fb::enable_rx(4);
    ASSERT_EQ(fb::rx(4, fb::Frame().mandatory(90).end().build()), 0u);
    {
        LLDP_LOCK();
        lldp_enable = 1;
        lldp_statistic.port[4].tx_frames_total = 6;
    }
    l2g_c_result_t r{};
    l2g_c_exercise(4, 28, &r);
    EXPECT_EQ(r.holdtime_rc, 0u);
    EXPECT_EQ(r.interval_rc, 0u);
    EXPECT_EQ(r.reinit_rc, 0u);
    EXPECT_EQ(r.enable_get_rc, 0u);
    EXPECT_EQ(r.enable, 1u);
    EXPECT_EQ(r.enable_set_bad_rc, SYS_ERR_INPUT);
    EXPECT_EQ(r.port_set_rc, 0u);
    EXPECT_EQ(r.port_get_rc, 0u);
    EXPECT_EQ(r.mode, 1u);
    EXPECT_EQ(r.port_get_null_rc, SYS_ERR_NULL_POINTER);
    EXPECT_EQ(r.port_get_bad_rc, SYS_ERR_PORT_ID);
    EXPECT_EQ(r.entry_rc, 0u);
    EXPECT_EQ(r.entry_tx_enable, 0u);
    EXPECT_EQ(r.entry_rx_enable, 1u);
    EXPECT_EQ(r.entry_bad_rc, SYS_ERR_PORT_ID);
    EXPECT_EQ(r.stat_rc, 0u);
    EXPECT_EQ(r.stat_tx_frames, 6u);
    EXPECT_EQ(r.clear_rc, 0u);
    EXPECT_EQ(fb::stats().port[4].tx_frames_total, 0u);
    EXPECT_EQ(r.view_rc, 0u);
    EXPECT_EQ(r.view_chassis_subtype, 4u);   // the neighbor's MAC-address chassis ID
    EXPECT_EQ(r.view_ttl, 90u);
    EXPECT_EQ(r.view_bad_port_rc, SYS_ERR_PORT_ID);
    EXPECT_EQ(r.init_linked, 1u);
    EXPECT_EQ(r.exit_linked, 1u);
    LLDP_LOCK();
    EXPECT_EQ(lldp_holdtime, 4u);
    EXPECT_EQ(lldp_reinit_delay, 3u);
}

}  // namespace
