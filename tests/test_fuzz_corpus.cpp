// Replays the corpora of the multiplexer and encode-then-walk fuzz targets (seeds and every
// committed crasher) through the fuzz harnesses, so each input that once broke one of them stays
// a test; and checks that the seeds get as far as they were written to.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_encode_walk_harness.h"
#include "fuzz/fuzz_mux_harness.h"
#include "support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;

fs::path corpus(const char* target) { return fs::path(L2G_SOURCE_DIR) / "fuzz" / "corpus" / target; }

std::vector<uint8_t> read_input(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every regular file of the corpus, in name order so that a failure names the same input each run.
std::vector<fs::path> inputs(const char* target)
{
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(corpus(target)))
        if (e.is_regular_file())
            v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

// ---- multiplexer ----------------------------------------------------------------------------

class MuxCorpus : public SimFixture {
protected:
    void replay_all()
    {
        const auto files = inputs("fuzz_mux");
        for (const auto& f : files) {
            SCOPED_TRACE(f.filename().string());
            const auto data = read_input(f);
            fuzz_mux_one(sim_, data.data(), data.size());   // aborts on a broken invariant
        }
        EXPECT_GE(files.size(), SKI_LLDP_CMD_NUM);
    }
};

TEST_F(MuxCorpus, EveryInputRunsCleanOnTheLoadedAgent)
{
    ASSERT_EQ(load(), 0);
    replay_all();
}

TEST_F(MuxCorpus, EveryInputRunsCleanOnAResetAgent)
{
    replay_all();
}

// One seed per command code, named after it ("port_tlv_sel_set" for SKI_LLDP_PORT_TLV_SEL_SET),
// each a block the operation accepts: a corpus whose commands all fail tests only the refusals.
TEST_F(MuxCorpus, EachCommandHasASeedThatSucceeds)
{
    ASSERT_EQ(load(), 0);
    for (const auto& cmd : kSkiLldpCommands) {
        std::string name = cmd.name + 9;   // without "SKI_LLDP_"
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        SCOPED_TRACE(name);
        const fs::path p = corpus("fuzz_mux") / name;
        ASSERT_TRUE(fs::is_regular_file(p)) << "no seed for " << cmd.name;
        const auto data = read_input(p);
        EXPECT_EQ(fuzz_mux_one(sim_, data.data(), data.size()), 0);
    }
}

// The multiplexer's own failures and unknown codes, as the seeds carry them.
struct MuxSeed {
    const char* file;
    int32_t result;
};
const MuxSeed kMuxSeeds[] = {
    {"unknown_5200", SKI_LLDP_ERR_UNKNOWN_CMD},
    {"unknown_5217", SKI_LLDP_ERR_UNKNOWN_CMD},
    {"unknown_ffffffff", SKI_LLDP_ERR_UNKNOWN_CMD},
    {"no_block", SKI_LLDP_ERR_NO_BLOCK},
    {"copy_in_fails", SKI_LLDP_ERR_COPY_IN},
    {"copy_back_fails", 0},
    {"remote_view_72_ports", 0},
    {"remote_view_8_ports_beyond", int32_t(SYS_ERR_PORT_ID)},
    {"remote_view_idx_1", int32_t(SYS_ERR_INPUT)},
    {"remote_view_long_texts", 0},
    {"remote_view_addresses", 0},
    {"remote_view_many_vlans", 0},
    {"med_remote_view_unusual", 0},
};

TEST_F(MuxCorpus, SeedsOfTheMultiplexersOwnPathsGiveTheirResults)
{
    for (const MuxSeed& s : kMuxSeeds) {
        SCOPED_TRACE(s.file);
        const auto data = read_input(corpus("fuzz_mux") / s.file);
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(fuzz_mux_one(sim_, data.data(), data.size()), s.result);
    }
}

// ---- encode then walk -----------------------------------------------------------------------

class EncodeWalkCorpus : public SimFixture {};

TEST_F(EncodeWalkCorpus, EveryInputRunsClean)
{
    const auto files = inputs("fuzz_encode_walk");
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        const auto data = read_input(f);
        fuzz_encode_walk_one(data.data(), data.size());   // aborts on a disagreement
    }
    EXPECT_GE(files.size(), 10u);
}

// What some seeds must lead to, so that the corpus keeps reaching the receiver's stores.
struct EncodeSeed {
    const char* file;
    const char* sys_name;        // as the neighbor stored it
    uint16_t ttl;
    uint32_t tlvs_discarded;     // by the receiver's own rules (see expected_refusals)
    uint32_t tlvs_unrecognized;
};
const EncodeSeed kEncodeSeeds[] = {
    {"full_injected", "core-switch-1", 120, 0, 0},
    {"full_cabled", "core-switch-1", 120, 0, 0},
    {"all_off", "", 120, 0, 0},
    {"flags_of_two", "", 120, 0, 0},
    {"long_strings", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 120, 0, 0},
    {"name_with_nul", "core", 120, 0, 0},
    {"small_frame_cuts_name", "", 120, 0, 0},
    {"ttl_zero", "core-switch-1", 0, 0, 0},
    {"ttl_clamped", "core-switch-1", 65535, 0, 0},
    {"tagged_twice", "core-switch-1", 120, 0, 0},
    {"no_ip_mac_form", "core-switch-1", 120, 1, 1},
    {"short_locations", "core-switch-1", 120, 3, 0},
    {"policy_app_zero", "core-switch-1", 120, 2, 2},
};

TEST_F(EncodeWalkCorpus, SeedsReachTheNeighborTable)
{
    for (const EncodeSeed& s : kEncodeSeeds) {
        SCOPED_TRACE(s.file);
        const auto data = read_input(corpus("fuzz_encode_walk") / s.file);
        ASSERT_FALSE(data.empty());
        const FuzzEncodeWalkResult r = fuzz_encode_walk_one(data.data(), data.size());
        EXPECT_EQ(r.sys_name, s.sys_name);
        EXPECT_EQ(r.ttl, s.ttl);
        EXPECT_EQ(r.tlvs_discarded, s.tlvs_discarded);
        EXPECT_EQ(r.tlvs_unrecognized, s.tlvs_unrecognized);
        EXPECT_GE(r.tlvs, 4u);
    }
}

}  // namespace
