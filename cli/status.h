// Names of the agent's status codes and plain sentences for a failed command.
#pragma once

#include <cstdint>
#include <string>

namespace l2g::ctl {

// "SYS_ERR_VLAN_NOT_MEMBER" for 481; "UNKNOWN" for a code without a name.
const char* status_name(int32_t result);
// What a status means in general, without the command's context.
const char* status_sentence(int32_t result);

}  // namespace l2g::ctl
