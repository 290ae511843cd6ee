// TlvWriter: the bounded writer refuses what would pass the TLV or the buffer, and stays failed.
#include <gtest/gtest.h>

#include <array>

#include "proto/lldp/tlv_writer.h"

namespace {

TEST(TlvWriter, HeaderCarriesTypeAndNineBitLength)
{
    std::array<uint8_t, 600> buf{};
    TlvWriter w(buf.data(), buf.size());
    ASSERT_TRUE(w.begin(127, 300));
    EXPECT_EQ(buf[0], 0xFF);   // type 127 in bits 7-1, length bit 8
    EXPECT_EQ(buf[1], 0x2C);   // 300 & 0xFF
    std::array<uint8_t, 300> body{};
    body.fill(0xAB);
    ASSERT_TRUE(w.bytes(body.data(), body.size()));
    EXPECT_TRUE(w.end());
    EXPECT_EQ(w.offset(), 302u);
    EXPECT_FALSE(w.failed());
}

struct Refusal {
    const char* name;
    size_t capacity;
    uint8_t type;
    uint32_t length;
    size_t write;   // octets written into the TLV after begin
};
const Refusal kRefusals[] = {
    {"length_512", 1000, 6, 512, 0},
    {"type_128", 100, 128, 1, 0},
    {"tlv_past_the_buffer", 10, 4, 9, 0},
    {"write_past_the_tlv", 100, 4, 3, 4},
};
class TlvWriterRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(TlvWriterRefuses, AndWritesNothingBeyond)
{
    const Refusal& c = GetParam();
    std::array<uint8_t, 1100> buf{};
    buf.fill(0xEE);
    TlvWriter w(buf.data(), c.capacity);
    const uint8_t ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    bool ok = w.begin(c.type, c.length) && w.bytes(ones, c.write) && w.end();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(w.failed());
    // Sticky: nothing more is written after a refusal.
    const size_t at = w.offset();
    EXPECT_FALSE(w.u8(7));
    EXPECT_FALSE(w.begin(0, 0));
    EXPECT_EQ(w.offset(), at);
    for (size_t i = at; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0xEE) << "octet " << i << " written";
}
INSTANTIATE_TEST_SUITE_P(Cases, TlvWriterRefuses, ::testing::ValuesIn(kRefusals),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(TlvWriter, EndRefusesATlvShorterThanItsHeaderSays)
{
    std::array<uint8_t, 16> buf{};
    TlvWriter w(buf.data(), buf.size());
    ASSERT_TRUE(w.begin(5, 4));
    ASSERT_TRUE(w.u16(0x1234));
    EXPECT_FALSE(w.end());
    EXPECT_TRUE(w.failed());
}

TEST(TlvWriter, OrgHeaderCountsOuiAndSubtype)
{
    std::array<uint8_t, 16> buf{};
    TlvWriter w(buf.data(), buf.size());
    const uint8_t oui[3] = {0x00, 0x12, 0xBB};
    ASSERT_TRUE(w.begin_org(oui, 2, 5));
    ASSERT_TRUE(w.u8(9));
    ASSERT_TRUE(w.end());
    EXPECT_EQ(w.offset(), 7u);
    EXPECT_EQ(buf[0], 0xFE);
    EXPECT_EQ(buf[1], 0x05);
    EXPECT_EQ(buf[5], 2);
}

}  // namespace
