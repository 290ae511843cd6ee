#include "cli/status.h"

#include <iterator>

#include "api/lldp_status.h"

namespace l2g::ctl {

namespace {

struct StatusSentence {
    int32_t code;
    const char* sentence;
};

constexpr StatusSentence kSentences[] = {
    {int32_t(SYS_ERR_OK), "done"},
    {int32_t(SYS_ERR_INPUT), "a value is out of the range the agent takes"},
    {int32_t(SYS_ERR_PORT_ID), "no such port"},
    {int32_t(SYS_ERR_MED_POLICY_INVALID), "a selected network policy slot holds no policy"},
    {int32_t(SYS_ERR_MED_POLICY_APP_DUPLICATE), "two selected network policies are for the same application"},
    {int32_t(SYS_ERR_TLV_INVALID), "the TLV is invalid"},
    {int32_t(SYS_ERR_VLAN_NOT_MEMBER), "the port is not a member of a selected VLAN"},
    {int32_t(SYS_ERR_NULL_POINTER), "the agent got no place for the result"},
    {SKI_LLDP_ERR_UNKNOWN_CMD, "the agent does not know this command"},
    {SKI_LLDP_ERR_NO_BLOCK, "the agent had no memory for the command"},
    {SKI_LLDP_ERR_COPY_IN, "the agent could not read the command's block"},
};

// Every named status has its sentence.
constexpr bool every_status_said()
{
    for (const lldp_status_name_t& n : lldp_status_names) {
        bool found = false;
        for (const auto& s : kSentences)
            found = found || s.code == n.code;
        if (!found)
            return false;
    }
    return std::size(kSentences) == LLDP_STATUS_NUM;
}
static_assert(every_status_said());

}  // namespace

const char* status_name(int32_t result)
{
    for (const auto& s : lldp_status_names)
        if (s.code == result)
            return s.name;
    return "UNKNOWN";
}

const char* status_sentence(int32_t result)
{
    for (const auto& s : kSentences)
        if (s.code == result)
            return s.sentence;
    return "the platform refused the operation";
}

}  // namespace l2g::ctl
