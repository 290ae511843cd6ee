// The names and sentences l2g-lldpctl gives to the agent's status codes, as they are printed in
// "error N (NAME): sentence".
#include <gtest/gtest.h>

#include <string>

#include "api/lldp_status.h"
#include "cli/status.h"

namespace {

struct StatusCase {
    int32_t code;
    const char* name;
    const char* sentence;
};

const StatusCase kCases[] = {
    {0, "SYS_ERR_OK", "done"},
    {19, "SYS_ERR_INPUT", "a value is out of the range the agent takes"},
    {29, "SYS_ERR_PORT_ID", "no such port"},
    {399, "SYS_ERR_MED_POLICY_INVALID", "a selected network policy slot holds no policy"},
    {400, "SYS_ERR_MED_POLICY_APP_DUPLICATE", "two selected network policies are for the same application"},
    {406, "SYS_ERR_TLV_INVALID", "the TLV is invalid"},
    {481, "SYS_ERR_VLAN_NOT_MEMBER", "the port is not a member of a selected VLAN"},
    {596, "SYS_ERR_NULL_POINTER", "the agent got no place for the result"},
    // -1 is both SYS_ERR_FAILED and the multiplexer's unknown command.
    {-1, "SYS_ERR_FAILED", "the agent does not know this command"},
    {-12, "SKI_LLDP_ERR_NO_BLOCK", "the agent had no memory for the command"},
    {-14, "SKI_LLDP_ERR_COPY_IN", "the agent could not read the command's block"},
    // A platform's own code, and codes next to named ones.
    {7, "UNKNOWN", "the platform refused the operation"},
    {482, "UNKNOWN", "the platform refused the operation"},
    {-2, "UNKNOWN", "the platform refused the operation"},
};

TEST(Status, EveryCodeHasItsNameAndSentence)
{
    for (const StatusCase& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(l2g::ctl::status_name(c.code), c.name);
        EXPECT_STREQ(l2g::ctl::status_sentence(c.code), c.sentence);
    }
}

// Each name of api/'s list is the name of its code, once.
TEST(Status, TheApiListNamesEachCodeOnce)
{
    for (size_t i = 0; i < LLDP_STATUS_NUM; ++i) {
        SCOPED_TRACE(lldp_status_names[i].name);
        EXPECT_STREQ(l2g::ctl::status_name(lldp_status_names[i].code), lldp_status_names[i].name);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(lldp_status_names[i].code, lldp_status_names[j].code);
    }
    EXPECT_EQ(lldp_status_names[8].code, SKI_LLDP_ERR_UNKNOWN_CMD);
}

}  // namespace
