// The management socket's request checks: access classes, and which headers and requests the
// daemon refuses as malformed before anything reaches the agent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mgmt/mgmt_check.h"

namespace {

using namespace l2g::mgmt;

// ---------------------------------------------------------------------------------------------
// Access rules
// ---------------------------------------------------------------------------------------------
struct AccessCase {
    const char* name;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
    AccessPolicy policy;
    Access want;
    friend void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }
};
const AccessCase kAccess[] = {
    {"root_without_groups", 0, 0, {}, {}, Access::kWrite},
    {"user_without_groups", 1000, 1000, {}, {}, Access::kNone},
    {"admin_by_supplementary", 1000, 1000, {5, 50}, {50, 60}, Access::kWrite},
    {"admin_by_primary", 1000, 50, {}, {50, 60}, Access::kWrite},
    {"reader", 1000, 1000, {60}, {50, 60}, Access::kRead},
    {"reader_and_admin", 1000, 1000, {60, 50}, {50, 60}, Access::kWrite},
    {"other_group", 1000, 1000, {61}, {50, 60}, Access::kNone},
    {"no_admin_group_configured", 1000, 0, {0}, {std::nullopt, 60}, Access::kNone},
};
class AccessRules : public ::testing::TestWithParam<AccessCase> {};
TEST_P(AccessRules, Decide)
{
    const auto& c = GetParam();
    EXPECT_EQ(access_for(c.uid, c.gid, c.groups, c.policy), c.want);
}
INSTANTIATE_TEST_SUITE_P(Cases, AccessRules, ::testing::ValuesIn(kAccess),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Request checks
// ---------------------------------------------------------------------------------------------
struct RequestCase {
    const char* name;
    RequestHeader header;
    const char* header_fault;    // nullptr: the payload is read
    const char* request_fault;   // nullptr: the request is served (only when the header passed)
    friend void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
};
constexpr uint16_t kCmd = uint16_t(Kind::kCommand);
constexpr uint16_t kRec = uint16_t(Kind::kConfigRecord);
constexpr uint16_t kPoe = uint16_t(Kind::kPoeRequests);
constexpr uint16_t kMis = uint16_t(Kind::kMismatches);
constexpr uint16_t kAges = uint16_t(Kind::kNeighborAges);
constexpr uint16_t kSys = uint16_t(Kind::kSystemInfo);
constexpr uint16_t kUpd = uint16_t(Kind::kUpdate);
constexpr uint16_t kNbrs = uint16_t(Kind::kNeighbors);
constexpr uint16_t kNames = uint16_t(Kind::kPortNames);
constexpr uint16_t kDrops = uint16_t(Kind::kRxDrops);
const RequestCase kRequests[] = {
    {"command", {kMagic, kVersion, kCmd, sizeof(CommandRequest)}, nullptr, nullptr},
    {"config_record", {kMagic, kVersion, kRec, 0}, nullptr, nullptr},
    {"poe_requests", {kMagic, kVersion, kPoe, 0}, nullptr, nullptr},
    {"mismatches", {kMagic, kVersion, kMis, 0}, nullptr, nullptr},
    {"bad_magic", {kMagic ^ 1, kVersion, kCmd, sizeof(CommandRequest)}, "bad magic or version", nullptr},
    {"bad_version", {kMagic, kVersion + 1, kCmd, sizeof(CommandRequest)}, "bad magic or version", nullptr},
    {"oversized", {kMagic, kVersion, kCmd, kMaxRequestPayload + 1}, "oversized", nullptr},
    {"largest_payload", {kMagic, kVersion, kRec, kMaxRequestPayload}, nullptr, "config record request with a payload"},
    {"short_command", {kMagic, kVersion, kCmd, sizeof(CommandRequest) - 1}, nullptr, "command of wrong length"},
    {"empty_command", {kMagic, kVersion, kCmd, 0}, nullptr, "command of wrong length"},
    {"record_with_payload", {kMagic, kVersion, kRec, 4}, nullptr, "config record request with a payload"},
    {"poe_with_payload", {kMagic, kVersion, kPoe, 1}, nullptr, "power request list request with a payload"},
    {"mismatches_with_payload", {kMagic, kVersion, kMis, 4}, nullptr, "mismatch list request with a payload"},
    {"neighbor_ages", {kMagic, kVersion, kAges, 0}, nullptr, nullptr},
    {"ages_with_payload", {kMagic, kVersion, kAges, 4}, nullptr, "neighbor age request with a payload"},
    {"neighbors", {kMagic, kVersion, kNbrs, 0}, nullptr, nullptr},
    {"neighbors_with_payload", {kMagic, kVersion, kNbrs, 4}, nullptr, "neighbor list request with a payload"},
    {"port_names", {kMagic, kVersion, kNames, 0}, nullptr, nullptr},
    {"port_names_with_payload", {kMagic, kVersion, kNames, 4}, nullptr, "port name list request with a payload"},
    {"rx_drops", {kMagic, kVersion, kDrops, 0}, nullptr, nullptr},
    {"drops_with_payload", {kMagic, kVersion, kDrops, 4}, nullptr, "drop count request with a payload"},
    {"kind_zero", {kMagic, kVersion, 0, 0}, nullptr, "unknown request kind"},
    {"system_info_read", {kMagic, kVersion, kSys, 0}, nullptr, nullptr},
    {"system_info_change", {kMagic, kVersion, kSys, sizeof(SystemInfoChange)}, nullptr, nullptr},
    {"system_info_short", {kMagic, kVersion, kSys, sizeof(SystemInfoChange) - 1}, nullptr,
     "system information request of wrong length"},
    {"update", {kMagic, kVersion, kUpd, sizeof(UpdateRequest)}, nullptr, nullptr},
    {"update_empty", {kMagic, kVersion, kUpd, 0}, nullptr, "update of wrong length"},
    {"kind_after_last", {kMagic, kVersion, kDrops + 1, 0}, nullptr, "unknown request kind"},
};
class RequestChecks : public ::testing::TestWithParam<RequestCase> {};
TEST_P(RequestChecks, Refuse)
{
    const auto& c = GetParam();
    const char* h = header_fault(c.header);
    EXPECT_STREQ(h ? h : "", c.header_fault ? c.header_fault : "");
    if (c.header_fault == nullptr) {
        const char* r = request_fault(c.header);
        EXPECT_STREQ(r ? r : "", c.request_fault ? c.request_fault : "");
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, RequestChecks, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RequestAccess, ChangingAndSendingNeedWriteAccess)
{
    const RequestHeader read_sys{kMagic, kVersion, kSys, 0};
    const RequestHeader change_sys{kMagic, kVersion, kSys, sizeof(SystemInfoChange)};
    const RequestHeader update{kMagic, kVersion, kUpd, sizeof(UpdateRequest)};
    const RequestHeader ages{kMagic, kVersion, kAges, 0};
    for (const auto& h : {read_sys, ages}) {
        EXPECT_TRUE(request_allowed(h, Access::kRead)) << h.kind;
        EXPECT_FALSE(request_allowed(h, Access::kNone)) << h.kind;
    }
    for (const auto& h : {change_sys, update}) {
        EXPECT_TRUE(request_allowed(h, Access::kWrite)) << h.kind;
        EXPECT_FALSE(request_allowed(h, Access::kRead)) << h.kind;
    }
}

TEST(CommandAccess, WritesNeedWriteAccess)
{
    const uint32_t write = kFirstReadCode - 1, read = kFirstReadCode;
    EXPECT_TRUE(command_allowed(write, Access::kWrite));
    EXPECT_FALSE(command_allowed(write, Access::kRead));
    EXPECT_FALSE(command_allowed(write, Access::kNone));
    EXPECT_TRUE(command_allowed(read, Access::kWrite));
    EXPECT_TRUE(command_allowed(read, Access::kRead));
    EXPECT_FALSE(command_allowed(read, Access::kNone));
    EXPECT_STREQ(access_text(Access::kRead), "read");
}

}  // namespace
