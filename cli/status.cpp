#include "cli/status.h"

#include "proto/lldp/lldp_state.h"
#include "ski/ski_lldp.h"

namespace l2g::ctl {

namespace {

struct StatusRow {
    int32_t code;
    const char* name;
    const char* sentence;
};

constexpr StatusRow kStatus[] = {
    {0, "SYS_ERR_OK", "done"},
    {int32_t(SYS_ERR_INPUT), "SYS_ERR_INPUT", "a value is out of the range the agent takes"},
    {int32_t(SYS_ERR_PORT_ID), "SYS_ERR_PORT_ID", "no such port"},
    {int32_t(SYS_ERR_MED_POLICY_INVALID), "SYS_ERR_MED_POLICY_INVALID", "a selected network policy slot holds no policy"},
    {int32_t(SYS_ERR_MED_POLICY_APP_DUPLICATE), "SYS_ERR_MED_POLICY_APP_DUPLICATE",
     "two selected network policies are for the same application"},
    {int32_t(SYS_ERR_TLV_INVALID), "SYS_ERR_TLV_INVALID", "the TLV is invalid"},
    {int32_t(SYS_ERR_VLAN_NOT_MEMBER), "SYS_ERR_VLAN_NOT_MEMBER", "the port is not a member of a selected VLAN"},
    {int32_t(SYS_ERR_NULL_POINTER), "SYS_ERR_NULL_POINTER", "the agent got no place for the result"},
    {SKI_LLDP_ERR_UNKNOWN_CMD, "SYS_ERR_FAILED", "the agent does not know this command"},
    {SKI_LLDP_ERR_NO_BLOCK, "SKI_LLDP_ERR_NO_BLOCK", "the agent had no memory for the command"},
    {SKI_LLDP_ERR_COPY_IN, "SKI_LLDP_ERR_COPY_IN", "the agent could not read the command's block"},
};

}  // namespace

const char* status_name(int32_t result)
{
    for (const auto& s : kStatus)
        if (s.code == result)
            return s.name;
    return "UNKNOWN";
}

const char* status_sentence(int32_t result)
{
    for (const auto& s : kStatus)
        if (s.code == result)
            return s.sentence;
    return "the platform refused the operation";
}

}  // namespace l2g::ctl
