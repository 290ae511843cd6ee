#include "mgmt/mgmt_check.h"

#include <algorithm>

namespace l2g::mgmt {

Access access_for(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const AccessPolicy& policy)
{
    if (uid == 0)
        return Access::kWrite;
    auto member = [&](std::optional<gid_t> g) {
        return g && (gid == *g || std::find(groups.begin(), groups.end(), *g) != groups.end());
    };
    if (member(policy.admin_gid))
        return Access::kWrite;
    if (member(policy.read_gid))
        return Access::kRead;
    return Access::kNone;
}

const char* access_text(Access a)
{
    switch (a) {
    case Access::kWrite: return "write";
    case Access::kRead: return "read";
    default: return "none";
    }
}

const char* header_fault(const RequestHeader& h)
{
    if (h.magic != kMagic || h.version != kVersion)
        return "bad magic or version";
    if (h.length > kMaxRequestPayload)
        return "oversized";
    return nullptr;
}

const char* request_fault(const RequestHeader& h)
{
    switch (static_cast<Kind>(h.kind)) {
    case Kind::kCommand:
        return h.length != sizeof(CommandRequest) ? "command of wrong length" : nullptr;
    case Kind::kConfigRecord:
        return h.length != 0 ? "config record request with a payload" : nullptr;
    case Kind::kPoeRequests:
        return h.length != 0 ? "power request list request with a payload" : nullptr;
    case Kind::kMismatches:
        return h.length != 0 ? "mismatch list request with a payload" : nullptr;
    case Kind::kNeighborAges:
        return h.length != 0 ? "neighbor age request with a payload" : nullptr;
    case Kind::kSystemInfo:
        return h.length != 0 && h.length != sizeof(SystemInfoChange) ? "system information request of wrong length"
                                                                     : nullptr;
    case Kind::kUpdate:
        return h.length != sizeof(UpdateRequest) ? "update of wrong length" : nullptr;
    case Kind::kNeighbors:
        return h.length != 0 ? "neighbor list request with a payload" : nullptr;
    case Kind::kPortNames:
        return h.length != 0 ? "port name list request with a payload" : nullptr;
    case Kind::kRxDrops:
        return h.length != 0 ? "drop count request with a payload" : nullptr;
    default:
        return "unknown request kind";
    }
}

bool request_allowed(const RequestHeader& h, Access a)
{
    const bool write = (static_cast<Kind>(h.kind) == Kind::kSystemInfo && h.length != 0) ||
                       static_cast<Kind>(h.kind) == Kind::kUpdate;
    return write ? a == Access::kWrite : a != Access::kNone;
}

bool command_allowed(uint32_t code, Access a)
{
    return is_read_code(code) ? a != Access::kNone : a == Access::kWrite;
}

}  // namespace l2g::mgmt
