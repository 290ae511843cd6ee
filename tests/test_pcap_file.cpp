// The capture file writer shared by the Linux backend (--pcap) and the simulated switch: the
// octets of the file as a reader takes them, frames cut to the snap length, and a failed open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pcap_file.h"

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t u16(const std::vector<uint8_t>& b, size_t at)
{
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

class PcapFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/l2g-pcap.XXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = dir_ + "/x.pcap";
    }
    void TearDown() override
    {
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    std::vector<uint8_t> contents() const
    {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string dir_, path_;
};

TEST_F(PcapFileTest, HeaderAndRecordsAreReadableBeforeClose)
{
    l2g::PcapFile f;
    std::string err;
    ASSERT_TRUE(f.open(path_, err)) << err;
    auto b = contents();
    ASSERT_EQ(b.size(), 24u);
    EXPECT_EQ(u32(b, 0), 0xA1B2C3D4u);
    EXPECT_EQ(u16(b, 4), 2u);
    EXPECT_EQ(u16(b, 6), 4u);
    EXPECT_EQ(u32(b, 8), 0u);
    EXPECT_EQ(u32(b, 16), 65535u);
    EXPECT_EQ(u32(b, 20), 1u);   // Ethernet

    const std::vector<uint8_t> frame = {1, 2, 3, 4, 5};
    ASSERT_TRUE(f.write(frame.data(), frame.size(), 1767225600, 999999));
    b = contents();   // flushed with each frame
    ASSERT_EQ(b.size(), 24u + 16 + 5);
    EXPECT_EQ(u32(b, 24), 1767225600u);
    EXPECT_EQ(u32(b, 28), 999999u);
    EXPECT_EQ(u32(b, 32), 5u);
    EXPECT_EQ(u32(b, 36), 5u);
    EXPECT_EQ(std::memcmp(b.data() + 40, frame.data(), 5), 0);

    // Longer than the snap length: cut in the file, the original length kept.
    const std::vector<uint8_t> big(70000, 0xAB);
    ASSERT_TRUE(f.write(big.data(), big.size(), 1, 2));
    b = contents();
    ASSERT_EQ(b.size(), 45u + 16 + 65535);
    EXPECT_EQ(u32(b, 45 + 8), 65535u);
    EXPECT_EQ(u32(b, 45 + 12), 70000u);
    f.close();
    EXPECT_FALSE(f.is_open());
    EXPECT_FALSE(f.write(frame.data(), frame.size(), 0, 0));
}

TEST_F(PcapFileTest, OpenTruncatesAndReportsWhyItFails)
{
    {
        std::ofstream(path_) << "old contents that are longer than a header";
    }
    l2g::PcapFile f;
    std::string err;
    ASSERT_TRUE(f.open(path_, err)) << err;
    EXPECT_EQ(contents().size(), 24u);

    l2g::PcapFile g;
    EXPECT_FALSE(g.open(dir_ + "/missing/x.pcap", err));
    EXPECT_NE(err.find("missing/x.pcap"), std::string::npos) << err;
    EXPECT_NE(err.find("No such file"), std::string::npos) << err;
    EXPECT_FALSE(g.is_open());
}

}  // namespace
