// The LLDP MIBs on the simulated switch: the values against the agent's views, the OID order a
// walk sees, SETs that reach the agent and SETs that must change nothing, and notifications.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daemon/snmp/lldp_mib.h"
#include "proto/lldp/lldp_config.h"
#include "proto/lldp/lldp_db.h"
#include "proto/lldp/lldp_state.h"
#include "ski/ski_lldp.h"
#include "support/frame_builder.h"
#include "support/sim_fixture.h"

using namespace l2g::snmp;

namespace {

const std::string kBase = "1.0.8802.1.1.2.1.";
Oid O(const std::string& s) { return oid_parse(s); }
Oid operator+(Oid a, const Oid& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::string bytes(std::initializer_list<uint8_t> b) { return std::string(b.begin(), b.end()); }

constexpr uint32_t kPort = 3;         // logical port of the neighbor
constexpr uint32_t kNumber = kPort + 1;   // its LldpPortNumber on the simulated switch

class MibTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        sim_.set_sys_name("sw-1");
        Source s;
        s.command = [this](uint32_t code, ski_lldp_param_t& b) {
            ++calls_;
            return ski_lldp_cmd_mux(code, &b);
        };
        s.write = [this](uint32_t code, ski_lldp_param_t& b, const std::string& client) {
            const ski_lldp_param_t sent = b;
            int32_t r = ski_lldp_cmd_mux(code, &b);
            writes_.push_back(client + " " + std::to_string(code) + " " + std::to_string(r));
            if (r == 0)
                applied_.emplace_back(code, sent);
            return r;
        };
        s.applied = [this] { return applied_; };
        s.audit = [this](const std::string& line) { audit_.push_back(line); };
        mib_ = std::make_unique<LldpMib>(s);
    }

    void neighbor(const std::string& name, uint16_t ttl = 120, const fb::Bytes& extra = {})
    {
        fb::enable_rx(kPort);
        fb::rx(kPort, fb::Frame()
                          .mandatory(ttl, "eth0")
                          .add(fb::sys_name(name))
                          .add(fb::sys_capa(0x14, 0x04))
                          .add(fb::mgmt_ipv4(0xC0A80A05, 2, 7))
                          .add(extra)
                          .end()
                          .build());
        sim_.set_jiffies(tick_ += 100);   // each change at its own time
    }
    std::shared_ptr<const Snapshot> snap() { return mib_->snapshot(now_ += 10); }
    // The remote index of the neighbor on kPort, from the walk.
    Oid rem_index()
    {
        const Var* v = snap()->next(O(kBase + "4.1.1.4"));
        EXPECT_NE(v, nullptr);
        if (v == nullptr)
            return {};
        return Oid(v->oid.begin() + long(O(kBase + "4.1.1.4").size()), v->oid.end());
    }
    const Var* get(const std::string& col, const Oid& index) { return snap()->get(O(col) + index); }

    std::unique_ptr<LldpMib> mib_;
    std::vector<std::pair<uint32_t, ski_lldp_param_t>> applied_;
    std::vector<std::string> writes_, audit_;
    uint64_t now_ = 1000000;
    uint32_t tick_ = 1000;
    int calls_ = 0;
};

TEST_F(MibTest, RemoteRowCarriesWhatTheNeighborSent)
{
    neighbor("host-a");
    const Oid idx = rem_index();
    ASSERT_EQ(idx.size(), 3u);
    EXPECT_EQ(idx[1], kNumber);
    EXPECT_EQ(idx[2], 1u);
    struct Case {
        const char* col;
        Value want;
    } cases[] = {
        {"4.1.1.4", Value::integer(4)},   // chassis ID subtype MAC
        {"4.1.1.5", Value::string(bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}))},
        {"4.1.1.6", Value::integer(5)},   // port ID subtype interface name
        {"4.1.1.7", Value::string("eth0")},
        {"4.1.1.9", Value::string("host-a")},
        {"4.1.1.11", Value::string(bytes({0x28}))},   // bridge(2) and router(4)
        {"4.1.1.12", Value::string(bytes({0x20}))},   // bridge
    };
    for (const auto& c : cases) {
        const Var* v = get(kBase + c.col, idx);
        ASSERT_NE(v, nullptr) << c.col;
        EXPECT_EQ(v->value, c.want) << c.col;
    }
    // The management address in its index form: family, length, octets.
    const Oid mgmt = idx + Oid{1, 4, 192, 168, 10, 5};
    ASSERT_NE(get(kBase + "4.2.1.3", mgmt), nullptr);
    EXPECT_EQ(get(kBase + "4.2.1.3", mgmt)->value, Value::integer(2));
    EXPECT_EQ(get(kBase + "4.2.1.4", mgmt)->value, Value::integer(7));
    // The per-port counters of the receiving port.
    EXPECT_EQ(get(kBase + "2.7.1.4", {kNumber})->value, Value::counter(1));
    EXPECT_EQ(get(kBase + "2.2", {0})->value, Value::gauge(1));
}

// A Management Address TLV of IPv6 2001:db8::9 on interface number 9 (ifIndex subtype).
fb::Bytes mgmt_ipv6_tlv()
{
    fb::Bytes info{17, 2, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x09, 2, 0, 0, 0, 9, 0};
    return fb::tlv(8, info);
}

TEST_F(MibTest, EveryStoredManagementAddressIsARow)
{
    neighbor("host-a", 120, mgmt_ipv6_tlv());   // the IPv4 address first, then this one
    const Oid idx = rem_index();
    ASSERT_EQ(idx.size(), 3u);
    const Oid v4 = idx + Oid{1, 4, 192, 168, 10, 5};
    const Oid v6 = idx + Oid{2, 16, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x09};
    struct Case {
        const Oid* index;
        const char* col;
        Value want;
    } cases[] = {
        {&v4, "4.2.1.3", Value::integer(2)}, {&v4, "4.2.1.4", Value::integer(7)},
        {&v4, "4.2.1.5", Value::object({0, 0})},
        {&v6, "4.2.1.3", Value::integer(2)}, {&v6, "4.2.1.4", Value::integer(9)},
        {&v6, "4.2.1.5", Value::object({0, 0})},
    };
    for (const auto& c : cases) {
        const Var* v = get(kBase + c.col, *c.index);
        ASSERT_NE(v, nullptr) << c.col << oid_text(*c.index);
        EXPECT_EQ(v->value, c.want) << c.col << oid_text(*c.index);
    }
    // A walk of one column sees exactly the two rows, IPv4 (family 1) before IPv6.
    auto s = snap();
    const Oid col = O(kBase + "4.2.1.3");
    std::vector<Oid> rows;
    for (Oid at = col; const Var* v = s->next(at); at = v->oid) {
        if (!std::equal(col.begin(), col.end(), v->oid.begin()))
            break;
        rows.push_back(v->oid);
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], col + v4);
    EXPECT_EQ(rows[1], col + v6);
}

TEST_F(MibTest, ManagementAddressesFollowTheNeighbor)
{
    neighbor("host-a", 120, mgmt_ipv6_tlv());
    const Oid col = O(kBase + "4.2.1.4");
    auto rows_of = [&] {
        auto s = snap();
        size_t n = 0;
        for (Oid at = col; const Var* v = s->next(at); at = v->oid) {
            if (!std::equal(col.begin(), col.end(), v->oid.begin()))
                break;
            ++n;
        }
        return n;
    };
    EXPECT_EQ(rows_of(), 2u);
    // The same neighbor without its IPv6 address: one row, under a new time mark.
    const Oid first = rem_index();
    fb::rx(kPort, fb::Frame().mandatory(120, "eth0").add(fb::sys_name("host-a")).add(fb::sys_capa(0x14, 0x04))
                      .add(fb::mgmt_ipv4(0xC0A80A05, 2, 7)).end().build());
    sim_.set_jiffies(tick_ += 100);
    now_ += 2000;
    EXPECT_EQ(rows_of(), 1u);
    EXPECT_NE(rem_index(), first);
    // Shutdown: no address row stays.
    fb::rx(kPort, fb::Frame().mandatory(0, "eth0").end().build());
    now_ += 2000;
    EXPECT_EQ(rows_of(), 0u);
}

// Each column carries the type and, for BITS and fixed octet strings, the length the MIBs give
// it: counters where the MIB counts, zero-based counters (gauges) for the table counters and
// ageouts, one octet for every BITS of up to eight bits.
TEST_F(MibTest, ColumnsHaveTheirMibTypes)
{
    fb::Bytes tlvs;
    for (const fb::Bytes& t : {fb::org_tlv(0x0080C2, 1, {0x00, 0x0A}),                   // port VLAN ID 10
                               fb::org_tlv(0x00120F, 1, {0x03, 0x6C, 0x01, 0x00, 0x1E}),  // MAC/PHY
                               fb::org_tlv(0x00120F, 4, {0x05, 0xEE}),                    // maximum frame size
                               fb::org_tlv(0x0012BB, 1, {0x00, 0x33, 0x03})})             // LLDP-MED class III
        tlvs.insert(tlvs.end(), t.begin(), t.end());
    neighbor("host-a", 120, tlvs);
    const Oid rem = rem_index();
    ASSERT_EQ(rem.size(), 3u);
    const Oid port{kNumber};
    const Oid mgmt = rem + Oid{1, 4, 192, 168, 10, 5};
    struct Case {
        std::string col;
        Oid index;
        Asn type;
        int octets;   // -1: any length
    } cases[] = {
        {kBase + "1.1", {0}, Asn::kInteger, -1},
        {kBase + "1.6.1.2", port, Asn::kInteger, -1},
        {kBase + "1.6.1.4", port, Asn::kOctets, 1},
        {kBase + "2.1", {0}, Asn::kTimeTicks, -1},
        {kBase + "2.2", {0}, Asn::kGauge, -1},
        {kBase + "2.5", {0}, Asn::kGauge, -1},
        {kBase + "2.6.1.2", port, Asn::kCounter, -1},
        {kBase + "2.7.1.2", port, Asn::kCounter, -1},
        {kBase + "2.7.1.3", port, Asn::kCounter, -1},
        {kBase + "2.7.1.4", port, Asn::kCounter, -1},
        {kBase + "2.7.1.5", port, Asn::kCounter, -1},
        {kBase + "2.7.1.6", port, Asn::kCounter, -1},
        {kBase + "2.7.1.7", port, Asn::kGauge, -1},
        {kBase + "3.1", {0}, Asn::kInteger, -1},
        {kBase + "3.5", {0}, Asn::kOctets, 1},
        {kBase + "3.6", {0}, Asn::kOctets, 1},
        {kBase + "3.7.1.2", port, Asn::kInteger, -1},
        {kBase + "4.1.1.4", rem, Asn::kInteger, -1},
        {kBase + "4.1.1.5", rem, Asn::kOctets, 6},
        {kBase + "4.1.1.11", rem, Asn::kOctets, 1},
        {kBase + "4.1.1.12", rem, Asn::kOctets, 1},
        {kBase + "4.2.1.3", mgmt, Asn::kInteger, -1},
        {kBase + "4.2.1.4", mgmt, Asn::kInteger, -1},
        {kBase + "4.2.1.5", mgmt, Asn::kOid, -1},
        {"1.0.8802.1.1.2.1.5.32962.1.1.1.1.1", port, Asn::kInteger, -1},
        {"1.0.8802.1.1.2.1.5.32962.1.3.1.1.1", rem, Asn::kInteger, -1},
        {"1.0.8802.1.1.2.1.5.4623.1.1.1.1.1", port, Asn::kOctets, 1},
        {"1.0.8802.1.1.2.1.5.4623.1.3.1.1.1", rem, Asn::kInteger, -1},
        {"1.0.8802.1.1.2.1.5.4623.1.3.1.1.3", rem, Asn::kOctets, 2},
        {"1.0.8802.1.1.2.1.5.4623.1.3.1.1.4", rem, Asn::kInteger, -1},
        {"1.0.8802.1.1.2.1.5.4623.1.3.4.1.1", rem, Asn::kInteger, -1},
        {"1.0.8802.1.1.2.1.5.4795.1.1.1", {0}, Asn::kInteger, -1},
        {"1.0.8802.1.1.2.1.5.4795.1.1.2.1.1", port, Asn::kOctets, 1},
        {"1.0.8802.1.1.2.1.5.4795.1.1.2.1.2", port, Asn::kOctets, 1},
        {"1.0.8802.1.1.2.1.5.4795.1.1.3", {0}, Asn::kGauge, -1},
        {"1.0.8802.1.1.2.1.5.4795.1.3.1.1.1", rem, Asn::kOctets, 1},
        {"1.0.8802.1.1.2.1.5.4795.1.3.1.1.2", rem, Asn::kOctets, 1},
        {"1.0.8802.1.1.2.1.5.4795.1.3.1.1.3", rem, Asn::kInteger, -1},
    };
    auto s = snap();
    for (const auto& c : cases) {
        const Var* v = s->get(O(c.col) + c.index);
        ASSERT_NE(v, nullptr) << c.col << oid_text(c.index);
        EXPECT_EQ(v->value.type, c.type) << c.col;
        if (c.octets >= 0) {
            EXPECT_EQ(v->value.octets.size(), size_t(c.octets)) << c.col;
        }
    }
    // The values of the IEEE 802.3 TLVs as sent.
    EXPECT_EQ(s->get(O("1.0.8802.1.1.2.1.5.4623.1.3.4.1.1") + rem)->value, Value::integer(1518));
    EXPECT_EQ(s->get(O("1.0.8802.1.1.2.1.5.4623.1.3.1.1.4") + rem)->value, Value::integer(30));
    EXPECT_EQ(s->get(O("1.0.8802.1.1.2.1.5.32962.1.3.1.1.1") + rem)->value, Value::integer(10));
}

TEST_F(MibTest, TimeMarkMovesOnlyWhenTheNeighborChanges)
{
    neighbor("host-a");
    const Oid first = rem_index();
    sim_.advance_seconds(2);   // the time to live counts down: no change
    now_ += 2000;
    EXPECT_EQ(rem_index(), first);
    neighbor("host-b");
    const Oid second = rem_index();
    ASSERT_FALSE(second.empty());
    EXPECT_GT(second[0], first[0]);
    EXPECT_EQ(get(kBase + "4.1.1.9", second)->value, Value::string("host-b"));
    EXPECT_EQ(get(kBase + "4.1.1.9", first), nullptr);
}

TEST_F(MibTest, ShutdownEmptiesTheRowsAtOnce)
{
    neighbor("host-a");
    ASSERT_FALSE(rem_index().empty());
    fb::rx(kPort, fb::Frame().mandatory(0, "eth0").end().build());   // shutdown LLDPDU
    // Within the snapshot's lifetime: the table change is seen all the same.
    auto s = mib_->snapshot(now_ + 1);
    const Var* v = s->next(O(kBase + "4.1"));
    ASSERT_NE(v, nullptr);
    EXPECT_GT(oid_compare(v->oid, O(kBase + "4.2")), 0) << oid_text(v->oid);
}

TEST_F(MibTest, WalkIsOrderedAndEndsAfterTheSubtree)
{
    neighbor("host-a", 120, fb::org_tlv(0x0012BB, 1, {0x00, 0x33, 0x03}));   // LLDP-MED class III
    auto s = snap();
    ASSERT_GT(s->vars().size(), 100u);
    // Walk with GETNEXT from the root, as snmpwalk does.
    Oid at = kLldpMib;
    size_t n = 0;
    while (const Var* v = s->next(at)) {
        ASSERT_GT(oid_compare(v->oid, at), 0);
        ASSERT_TRUE(std::equal(kLldpMib.begin(), kLldpMib.end(), v->oid.begin())) << oid_text(v->oid);
        ASSERT_EQ(s->get(v->oid), v);
        at = v->oid;
        ++n;
    }
    EXPECT_EQ(n, s->vars().size());
    // Past the end, after the subtree and from before it.
    EXPECT_EQ(s->next(at), nullptr);
    EXPECT_EQ(s->next(O("1.0.8802.1.1.3")), nullptr);
    EXPECT_EQ(s->next(O("1.0")), &s->vars().front());
    EXPECT_EQ(s->next({}), &s->vars().front());
    // A GET of a column without an instance, of a table entry and of the root: nothing.
    EXPECT_EQ(s->get(O(kBase + "4.1.1.9")), nullptr);
    EXPECT_EQ(s->get(kLldpMib), nullptr);
    // Every table the neighbor fills has a row: LLDP-MED capabilities with its device class.
    const Oid idx = rem_index();
    ASSERT_NE(get("1.0.8802.1.1.2.1.5.4795.1.3.1.1.3", idx), nullptr);
    EXPECT_EQ(get("1.0.8802.1.1.2.1.5.4795.1.3.1.1.3", idx)->value, Value::integer(3));
    EXPECT_EQ(get("1.0.8802.1.1.2.1.5.4795.1.3.1.1.1", idx)->value, Value::string(bytes({0xCC})));
}

TEST_F(MibTest, LocalDataAndPortTable)
{
    auto s = snap();
    ASSERT_NE(s->get(O(kBase + "3.2.0")), nullptr);
    EXPECT_EQ(s->get(O(kBase + "3.1.0"))->value, Value::integer(4));
    EXPECT_EQ(s->get(O(kBase + "3.2.0"))->value.octets.size(), 6u);
    EXPECT_EQ(s->get(O(kBase + "3.3.0"))->value, Value::string("sw-1"));
    // One port row per logical port, numbered port + 1.
    uint32_t rows = 0;
    const Oid col = O(kBase + "3.7.1.3");
    for (Oid at = col; const Var* v = s->next(at); at = v->oid) {
        if (!std::equal(col.begin(), col.end(), v->oid.begin()) || v->oid.size() != col.size() + 1)
            break;
        ++rows;
        EXPECT_EQ(v->oid.back(), rows);
    }
    EXPECT_EQ(rows, lldp_port_num());
    EXPECT_EQ(s->get(O(kBase + "1.1.0"))->value, Value::integer(30));
}

// ---------------------------------------------------------------------------------------------
// SET
// ---------------------------------------------------------------------------------------------
const std::string kDot3Tlvs = "1.0.8802.1.1.2.1.5.4623.1.1.1.1.1.";
const std::string kMedTlvs = "1.0.8802.1.1.2.1.5.4795.1.1.2.1.2.";
const std::string kVlanTx = "1.0.8802.1.1.2.1.5.32962.1.1.2.1.1.";
const std::string kPvidTx = "1.0.8802.1.1.2.1.5.32962.1.1.1.1.1.";

struct BadSet {
    const char* name;
    std::string oid;
    Value value;
    int status;
};

TEST_F(MibTest, RefusedSetsChangeNothing)
{
    const BadSet cases[] = {
        {"interval_as_string", kBase + "1.1.0", Value::string("10"), kWrongType},
        {"interval_zero", kBase + "1.1.0", Value::integer(0), kWrongValue},
        {"interval_too_long", kBase + "1.1.0", Value::integer(32769), kWrongValue},
        {"hold_zero", kBase + "1.2.0", Value::integer(0), kWrongValue},
        {"reinit_negative", kBase + "1.3.0", Value::integer(-1), kWrongValue},
        {"tx_delay_too_long", kBase + "1.4.0", Value::integer(65536), kWrongValue},
        {"notification_interval_short", kBase + "1.5.0", Value::integer(4), kWrongValue},
        {"scalar_instance_1", kBase + "1.1.1", Value::integer(10), kNoCreation},
        {"scalar_without_instance", kBase + "1.1", Value::integer(10), kNotWritable},
        {"admin_status_5", kBase + "1.6.1.2.1", Value::integer(5), kWrongValue},
        {"admin_status_gauge", kBase + "1.6.1.2.1", Value::gauge(1), kWrongType},
        {"admin_status_no_port", kBase + "1.6.1.2.999", Value::integer(1), kNoCreation},
        {"admin_status_port_0", kBase + "1.6.1.2.0", Value::integer(1), kNoCreation},
        {"admin_status_two_index", kBase + "1.6.1.2.1.1", Value::integer(1), kNoCreation},
        {"tlvs_two_octets", kBase + "1.6.1.4.1", Value::string(bytes({0xF0, 0x00})), kWrongLength},
        {"tlvs_unknown_bit", kBase + "1.6.1.4.1", Value::string(bytes({0x08})), kWrongValue},
        {"tlvs_integer", kBase + "1.6.1.4.1", Value::integer(0x80), kWrongType},
        {"notify_3", kBase + "1.6.1.3.1", Value::integer(3), kWrongValue},
        {"read_only_sysname", kBase + "3.3.0", Value::string("x"), kNotWritable},
        {"read_only_counter", kBase + "2.7.1.4.1", Value::counter(0), kNotWritable},
        {"outside", "1.0.8802.1.1.3.1.0", Value::integer(1), kNotWritable},
        // IEEE 802.3 TLVs: four bits in one octet; power via MDI has no selection (off here).
        {"dot3_two_octets", kDot3Tlvs + "1", Value::string(bytes({0xB0, 0x00})), kWrongLength},
        {"dot3_integer", kDot3Tlvs + "1", Value::integer(0xB0), kWrongType},
        {"dot3_unknown_bit", kDot3Tlvs + "1", Value::string(bytes({0x08})), kWrongValue},
        {"dot3_power_on", kDot3Tlvs + "1", Value::string(bytes({0xF0})), kWrongValue},
        {"dot3_no_port", kDot3Tlvs + "999", Value::string(bytes({0x80})), kNoCreation},
        // LLDP-MED TLVs: six bits; capabilities follows the port's LLDP-MED (off), never extendedPD.
        {"med_unknown_bit", kMedTlvs + "1", Value::string(bytes({0x02})), kWrongValue},
        {"med_capabilities", kMedTlvs + "1", Value::string(bytes({0x80})), kWrongValue},
        {"med_pd", kMedTlvs + "1", Value::string(bytes({0x08})), kWrongValue},
        {"med_two_octets", kMedTlvs + "1", Value::string(bytes({0x40, 0x00})), kWrongLength},
        {"med_gauge", kMedTlvs + "1", Value::gauge(0x40), kWrongType},
        // VLAN names: a VLAN the port does not list, a missing VLAN index, a non-truth value.
        {"vlan_not_listed", kVlanTx + "1.77", Value::integer(1), kNoCreation},
        {"vlan_without_vid", kVlanTx + "1", Value::integer(1), kNoCreation},
        {"vlan_3", kVlanTx + "1.10", Value::integer(3), kWrongValue},
        {"vlan_string", kVlanTx + "1.10", Value::string("1"), kWrongType},
        {"pvid_0", kPvidTx + "1", Value::integer(0), kWrongValue},
    };
    lldp_port_entry[0].tlv_vlan_mask[10 / 32] |= 1u << (10 % 32);   // VLAN 10 is listed
    sim_.set_vlan_membership(0, 10, 2);
    sim_.set_vlan_name(10, "voice");
    snap();
    const uint32_t interval = lldp_tx_interval;
    const uint8_t hold = lldp_holdtime;
    const lldp_port_entry_t before = lldp_port_entry[0];
    for (const auto& c : cases) {
        EXPECT_EQ(mib_->check_set(O(c.oid), c.value), c.status) << c.name;
        EXPECT_EQ(mib_->apply_set(O(c.oid), c.value, "SNMP test"), c.status) << c.name;
    }
    EXPECT_EQ(lldp_tx_interval, interval);
    EXPECT_EQ(lldp_holdtime, hold);
    EXPECT_EQ(std::memcmp(&before, &lldp_port_entry[0], sizeof before), 0);
    EXPECT_TRUE(writes_.empty()) << writes_.front();
    EXPECT_EQ(mib_->notification_interval(), 5u);
    // Each refused write is in the audit trail with its client.
    ASSERT_FALSE(audit_.empty());
    EXPECT_NE(audit_.front().find("audit: refused SNMP test set"), std::string::npos) << audit_.front();
}

TEST_F(MibTest, SetsReachTheAgentThroughTheWriteCommands)
{
    snap();
    EXPECT_EQ(mib_->apply_set(O(kBase + "1.1.0"), Value::integer(10), "SNMP c"), 0);
    EXPECT_EQ(mib_->apply_set(O(kBase + "1.2.0"), Value::integer(3), "SNMP c"), 0);
    EXPECT_EQ(mib_->apply_set(O(kBase + "1.4.0"), Value::integer(1), "SNMP c"), 0);
    EXPECT_EQ(lldp_tx_interval, 10u);
    EXPECT_EQ(lldp_holdtime, 3u);
    EXPECT_EQ(lldp_ttl, 30u);
    EXPECT_EQ(lldp_tx_delay, 1u);
    // rxOnly: the port stops sending.
    EXPECT_EQ(mib_->apply_set(O(kBase + "1.6.1.2.2"), Value::integer(2), "SNMP c"), 0);
    EXPECT_EQ(lldp_port_entry[1].tx_enable, 0u);
    EXPECT_EQ(lldp_port_entry[1].rx_enable, 1u);
    // TLVsTxEnable: system name only; the IEEE 802.3 selections stay.
    lldp_port_entry[1].tlv_sel.mac_phy = 1;
    EXPECT_EQ(mib_->apply_set(O(kBase + "1.6.1.4.2"), Value::string(bytes({0x40})), "SNMP c"), 0);
    EXPECT_EQ(lldp_port_entry[1].tlv_sel.sys_name, 1);
    EXPECT_EQ(lldp_port_entry[1].tlv_sel.port_desc, 0);
    EXPECT_EQ(lldp_port_entry[1].tlv_sel.sys_desc, 0);
    EXPECT_EQ(lldp_port_entry[1].tlv_sel.mac_phy, 1);
    // Read back at once.
    auto s = snap();
    EXPECT_EQ(s->get(O(kBase + "1.1.0"))->value, Value::integer(10));
    EXPECT_EQ(s->get(O(kBase + "1.2.0"))->value, Value::integer(3));
    EXPECT_EQ(s->get(O(kBase + "1.6.1.2.2"))->value, Value::integer(2));
    EXPECT_EQ(s->get(O(kBase + "1.6.1.4.2"))->value, Value::string(bytes({0x40})));
    // Every write named its client to the audit trail.
    ASSERT_EQ(writes_.size(), 5u);
    for (const auto& w : writes_)
        EXPECT_EQ(w.rfind("SNMP c ", 0), 0u) << w;
}

TEST_F(MibTest, ExtensionTlvSelectionsReachTheAgent)
{
    // Port 2 (number 3): a member of VLAN 10 and 20, both advertised; LLDP-MED on.
    const uint32_t p = 2;
    const std::string n = std::to_string(p + 1);
    for (uint32_t vid : {10u, 20u}) {
        sim_.set_vlan_membership(p, vid, 2);
        lldp_port_entry[p].tlv_vlan_mask[vid / 32] |= 1u << (vid % 32);
    }
    sim_.set_vlan_name(10, "voice");
    sim_.set_vlan_name(20, "data");
    lldp_port_entry[p].med_enable = 1;
    lldp_port_entry[p].tlv_sel.sys_name = 1;
    snap();
    struct Case {
        std::string oid;
        Value value;
        Value read_back;   // "" octets: the row is gone
    } cases[] = {
        // MAC/PHY and maximum frame size only; the basic selections stay.
        {kDot3Tlvs + n, Value::string(bytes({0x90})), Value::string(bytes({0x90}))},
        // Network policy and inventory; capabilities stays on with the port's LLDP-MED.
        {kMedTlvs + n, Value::string(bytes({0xC4})), Value::string(bytes({0xC4}))},
        {kPvidTx + n, Value::integer(2), Value::integer(2)},
        // VLAN 20 is no longer advertised: it leaves the port's VLAN rows.
        {kVlanTx + n + ".20", Value::integer(2), Value::string("")},
        {kVlanTx + n + ".10", Value::integer(1), Value::integer(1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mib_->check_set(O(c.oid), c.value), 0) << c.oid;
        EXPECT_EQ(mib_->apply_set(O(c.oid), c.value, "SNMP c"), 0) << c.oid;
        const Var* v = snap()->get(O(c.oid));
        if (c.read_back == Value::string("")) {
            EXPECT_EQ(v, nullptr) << c.oid;
        } else {
            ASSERT_NE(v, nullptr) << c.oid;
            EXPECT_EQ(v->value, c.read_back) << c.oid;
        }
    }
    const lldp_port_entry_t& e = lldp_port_entry[p];
    EXPECT_EQ(e.tlv_sel.mac_phy, 1);
    EXPECT_EQ(e.tlv_sel.link_agg, 0);
    EXPECT_EQ(e.tlv_sel.max_frame_size, 1);
    EXPECT_EQ(e.tlv_sel.sys_name, 1);
    EXPECT_EQ(e.med_tlv_sel.network_policy, 1);
    EXPECT_EQ(e.med_tlv_sel.location, 0);
    EXPECT_EQ(e.med_tlv_sel.ext_power, 0);
    EXPECT_EQ(e.med_tlv_sel.inventory, 1);
    EXPECT_EQ(e.med_enable, 1u);
    EXPECT_EQ(e.tlv_pvid_enable, 0u);
    EXPECT_EQ(e.tlv_vlan_mask[0] & (1u << 20), 0u);
    EXPECT_NE(e.tlv_vlan_mask[0] & (1u << 10), 0u);
    // Every one went through the write commands, named by its client.
    ASSERT_EQ(writes_.size(), 5u);
    for (const auto& w : writes_)
        EXPECT_EQ(w.rfind("SNMP c ", 0), 0u) << w;
    EXPECT_NE(writes_[0].find(std::to_string(SKI_LLDP_PORT_TLV_SEL_SET)), std::string::npos);
    EXPECT_NE(writes_[1].find(std::to_string(SKI_LLDP_PORT_MED_TLV_SEL_SET)), std::string::npos);
    EXPECT_NE(writes_[3].find(std::to_string(SKI_LLDP_PORT_TLV_VLANMASK_SET)), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------------------------
TEST_F(MibTest, TablesChangeIsThrottledAndOnlyForEnabledPorts)
{
    EXPECT_TRUE(mib_->poll(now_).empty());   // the first look only learns the table
    neighbor("host-a");
    EXPECT_TRUE(mib_->poll(now_ += 1000).empty()) << "notifications of the port are off";
    ASSERT_EQ(mib_->apply_set(O(kBase + "1.6.1.3." + std::to_string(kNumber)), Value::integer(1), "SNMP c"), 0);
    neighbor("host-b");
    auto n = mib_->poll(now_ += 1000);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].trap, kRemTablesChange);
    ASSERT_EQ(n[0].vars.size(), 4u);
    EXPECT_EQ(n[0].vars[0].oid, O(kBase + "2.2.0"));
    // Within the interval (5 s): held back, then sent once.
    neighbor("host-c");
    EXPECT_TRUE(mib_->poll(now_ += 1000).empty());
    neighbor("host-d");
    EXPECT_TRUE(mib_->poll(now_ += 1000).empty());
    EXPECT_EQ(mib_->poll(now_ += 3000).size(), 1u);
    EXPECT_TRUE(mib_->poll(now_ += 1000).empty());
}

TEST_F(MibTest, MedEndpointAppearingIsATopologyChange)
{
    ASSERT_EQ(mib_->apply_set(O("1.0.8802.1.1.2.1.5.4795.1.1.2.1.3." + std::to_string(kNumber)), Value::integer(1), "c"), 0);
    mib_->poll(now_);
    neighbor("phone", 120, fb::org_tlv(0x0012BB, 1, {0x00, 0x33, 0x03}));
    ASSERT_NE(get("1.0.8802.1.1.2.1.5.4795.1.3.1.1.3", rem_index()), nullptr);
    auto n = mib_->poll(now_ += 1000);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].trap, kMedTopologyChange);
    ASSERT_EQ(n[0].vars.size(), 3u);
    EXPECT_EQ(n[0].vars[2].value, Value::integer(3));
    // The same endpoint again: no new notification.
    neighbor("phone2", 120, fb::org_tlv(0x0012BB, 1, {0x00, 0x33, 0x03}));
    EXPECT_TRUE(mib_->poll(now_ += 1000).empty());
}

TEST(OidText, ParseRefusesMalformedTexts)
{
    EXPECT_EQ(oid_parse("1.3.6.1"), (Oid{1, 3, 6, 1}));
    EXPECT_EQ(oid_parse(".1.3"), (Oid{1, 3}));
    for (const char* bad : {"1..3", "1.3.", "a.b", "1.99999999999", "1.-3"})
        EXPECT_TRUE(oid_parse(bad).empty()) << bad;
    EXPECT_EQ(bits_octets(0x14, 8), bytes({0x28}));
    EXPECT_EQ(bits_octets(1u << 8, 9), bytes({0x00, 0x80}));
}

}  // namespace
