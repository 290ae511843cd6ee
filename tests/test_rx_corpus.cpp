// Replays the receive fuzz corpus (seeds and every committed crasher) through the fuzz harness,
// so each input that once broke reception stays a test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_rx_harness.h"
#include "support/frame_builder.h"
#include "support/sim_fixture.h"

namespace {

class RxCorpus : public SimFixture {};

TEST_F(RxCorpus, EveryInputRunsClean)
{
    const std::filesystem::path dir = std::filesystem::path(L2G_SOURCE_DIR) / "fuzz" / "corpus" / "fuzz_rx";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        fuzz_rx_one(sim_, data.data(), data.size());   // aborts on a broken ownership or leak
        ++inputs;
    }
    EXPECT_GE(inputs, 10u);
}

// The seeds do reach the table: a corpus of inputs that never get past the gates tests nothing.
TEST_F(RxCorpus, SeedOfATypicalHostIsStored)
{
    std::ifstream in(std::filesystem::path(L2G_SOURCE_DIR) / "fuzz/corpus/fuzz_rx/typical_host", std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(data.size(), 2u);
    fuzz_rx_one(sim_, data.data(), data.size());
    EXPECT_EQ(fb::stats().rem_tables_inserts, 1u);
    EXPECT_EQ(fb::port_stats(3).rx_frames_errors, 0u);
}

}  // namespace
