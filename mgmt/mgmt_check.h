// The checks a request on the management socket passes before the daemon serves it: which
// access class a client has, whether a header may be read on, whether a whole request is well
// formed, and whether the client's class admits the command. Pure functions: the daemon's
// server and the tests share them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "mgmt/mgmt_proto.h"

namespace l2g::mgmt {

enum class Access { kNone, kRead, kWrite };

struct AccessPolicy {
    std::optional<gid_t> admin_gid;   // read and write
    std::optional<gid_t> read_gid;    // read only
};

// Root may do everything; the admin group reads and writes; the read group reads.
Access access_for(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const AccessPolicy& policy);

// "write", "read" or "none", for the audit trail.
const char* access_text(Access a);

// Why a request header is refused before its payload is read ("bad magic or version",
// "oversized"), or nullptr when the payload may be read.
const char* header_fault(const RequestHeader& h);

// Why a request whose header passed and whose payload arrived is refused ("command of wrong
// length", "unknown request kind", ...), or nullptr when it is well formed.
const char* request_fault(const RequestHeader& h);

// Whether a client of class `a` may make a well-formed request other than a command: changing
// the system information and sending now need write access, reading anything read access.
bool request_allowed(const RequestHeader& h, Access a);

// Whether a client of class `a` may send command `code`: write commands need write access,
// read commands read access.
bool command_allowed(uint32_t code, Access a);

}  // namespace l2g::mgmt
