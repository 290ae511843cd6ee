// The daemon's requests that act on the backend rather than on the agent's commands: the system
// information overrides of `configure system` and sending an LLDPDU now (`update`).
#pragma once

#include <cstdint>

#include "mgmt/mgmt_proto.h"
#include "platform/linux/linux_backend.h"

namespace l2g {

// Applies `change` when it is not null (name, description, location or management address set
// or cleared; a text the TLV cannot carry or an address that is not IPv4 is refused with 19)
// and returns the overrides after it.
mgmt::SystemInfo system_info_request(LinuxBackend& backend, const mgmt::SystemInfoChange* change);

// Sends an LLDPDU now on the non-trunk ports of `req` (all of them when it names none), as a
// configuration change does: through the agent's change event, so its least gap holds.
void update_request(LinuxBackend& backend, const mgmt::UpdateRequest& req, uint32_t nontrunk);

}  // namespace l2g
