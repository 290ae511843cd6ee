// Codec tests through frame reception, one case a test: an LLDPDU made of the mandatory TLVs,
// the case's TLVs and End, received on the RxFixture port; then what the neighbor entry holds,
// which report lines were recorded and what the port's counters say.
//
//   class OrgTlv : public TlvCaseTest<fb::TlvCase> {};
//   TEST_P(OrgTlv, StoresOrRefuses) { ASSERT_NO_FATAL_FAILURE(receive_case(GetParam())); ... }
//   INSTANTIATE_TEST_SUITE_P(Dispatch, OrgTlv, ::testing::ValuesIn(cases()), fb::case_name);
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "frame_builder.h"
#include "proto/lldp/proto_lldp.h"

namespace fb {

// n octets counting up from `first`, 26 to a cycle ('a' to 'z', then 'a' again).
inline Bytes filled(size_t n, uint8_t first = 'a')
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(first + i % 26);
    return b;
}

inline std::string str_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// One case: the TLVs between the mandatory ones and End, and what their reception must leave.
struct TlvCase {
    const char* name;
    Bytes tlvs;
    uint32_t tlvs_discarded;
    uint32_t tlvs_unrecognized;
    const char* direct;    // expected direct line (text before " received on"), or nullptr
    const char* wrapped;   // expected wrapped text, or nullptr; with neither, no error line at all
    std::function<void(const lldp_remote_entry_t&)> check;
};
inline void PrintTo(const TlvCase& c, std::ostream* os) { *os << c.name; }

// One TLV handed straight to a codec, as the walker hands it: copied into a buffer of its own
// size (so AddressSanitizer stops any read past the TLV), a walk context for `port` with the TLV
// at place `idx` of its LLDPDU, and a zeroed record.
struct TlvCall {
    TlvCall(const Bytes& tlv, uint32_t port, uint32_t idx = 3)
        : exact(new uint8_t[tlv.size()]), rec(std::make_unique<lldp_remote_entry_t>())
    {
        std::memcpy(exact.get(), tlv.data(), tlv.size());
        ctx.port = port;
        ctx.remain_len = uint32_t(tlv.size());
        ctx.tlv_idx = idx;
        ctx.tlv = exact.get();
        std::memset(static_cast<void*>(rec.get()), 0, sizeof *rec);
    }
    std::unique_ptr<uint8_t[]> exact;
    lldp_tlv_ctx_t ctx{};
    std::unique_ptr<lldp_remote_entry_t> rec;
};

// Whether every octet of the record is zero.
inline bool all_zero(const lldp_remote_entry_t& r)
{
    lldp_remote_entry_t zero;
    std::memset(static_cast<void*>(&zero), 0, sizeof zero);
    return std::memcmp(&r, &zero, sizeof zero) == 0;
}

// The test name of a case: its `name`.
inline constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

}  // namespace fb

// Case: any type with the members of fb::TlvCase.
template <class Case>
class TlvCaseTest : public RxFixtureP<Case> {
protected:
    // Receives the case's LLDPDU and checks: the frame is stored and `c.check` holds on the
    // entry; the report lines the case names are recorded (with neither, no error line at all);
    // one frame received, none discarded, `frame_errors` in error, and the case's discarded and
    // unrecognized TLV counts. Stops at the first check if the frame was not stored.
    void receive_case(const Case& c, uint32_t frame_errors = 0)
    {
        using fb::operator+;
        const fb::Bytes pdu = fb::mandatory() + c.tlvs + fb::end_tlv();
        EXPECT_EQ(this->rx_pdu(pdu), 0u);
        lldp_remote_entry_t e = fb::neighbor(this->kPort);
        ASSERT_EQ(e.chassis_id.type, 1) << "the frame is stored: " << fb::to_hex(pdu);
        c.check(e);

        if (c.direct) {
            EXPECT_TRUE(fb::has_debug_line(this->sim_, this->err(c.direct))) << c.direct;
        }
        if (c.wrapped) {
            EXPECT_TRUE(fb::has_debug_line(this->sim_, this->wrapped(c.wrapped))) << c.wrapped;
        }
        if (!c.direct && !c.wrapped) {
            EXPECT_FALSE(fb::has_debug_line(this->sim_, ".*Error.*"));
        }

        lldp_port_statistic_t s = fb::port_stats(this->kPort);
        EXPECT_EQ(s.rx_frames_total, 1u);
        EXPECT_EQ(s.rx_frames_discarded, 0u);
        EXPECT_EQ(s.rx_frames_errors, frame_errors);
        EXPECT_EQ(s.rx_tlvs_discarded, c.tlvs_discarded);
        EXPECT_EQ(s.rx_tlvs_unrecognized, c.tlvs_unrecognized);
    }

    // Exactly one error line when the case names a report, none otherwise: the check that
    // refuses a TLV decides alone.
    void expect_one_report_at_most(const Case& c)
    {
        size_t errors = 0;
        for (const auto& t : fb::debug_texts(this->sim_))
            errors += t.find("Error") != std::string::npos;
        EXPECT_EQ(errors, (c.direct || c.wrapped) ? 1u : 0u);
    }
};
