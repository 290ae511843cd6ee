// Requests as the CLI's tests expect them: a code and the octets it sets, every other octet zero.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cmdlang/cmdlang.h"

namespace l2g::cli_test {

// Octets as hex digits, spaces left out: "0a 01" is 0x0a, 0x01.
inline std::vector<uint8_t> hex_octets(const std::string& h)
{
    std::vector<uint8_t> o;
    std::string d;
    for (char c : h)
        if (c != ' ')
            d += c;
    for (size_t k = 0; k + 1 < d.size(); k += 2)
        o.push_back(static_cast<uint8_t>(std::stoul(d.substr(k, 2), nullptr, 16)));
    return o;
}

struct Octets {
    uint32_t off;
    const char* hex;   // the octets from off; every octet not named is zero
};
struct ExpectedRequest {
    uint32_t code;
    std::vector<Octets> set;
};

// The requests are the expected ones, as many, in the same order, octet by octet.
inline void expect_requests(const std::vector<cmdlang::Request>& got, const std::vector<ExpectedRequest>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        cmdlang::Block block{};
        for (const auto& o : want[k].set) {
            const auto v = hex_octets(o.hex);
            ASSERT_LE(o.off + v.size(), block.size());
            std::memcpy(block.data() + o.off, v.data(), v.size());
        }
        EXPECT_EQ(got[k].code, want[k].code) << "request " << k;
        for (size_t q = 0; q < block.size(); ++q)
            ASSERT_EQ(got[k].block[q], block[q]) << "request " << k << " octet " << q;
    }
}

}  // namespace l2g::cli_test
