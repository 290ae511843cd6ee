#include "daemon/system_requests.h"

#include <arpa/inet.h>

#include <cstring>
#include <optional>
#include <string>

#include "api/lldp_status.h"
#include "platform/platform_events.h"
#include "proto/lldp/lldp_event.h"

namespace l2g {

using mgmt::SystemField;
using SysText = LinuxBackend::SysText;

namespace {

void copy_out(char* dst, const std::optional<std::string>& v)
{
    const std::string s = v.value_or("");
    std::snprintf(dst, mgmt::kSystemTextSize, "%s", s.c_str());
}

bool printable(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

int32_t apply(LinuxBackend& b, const mgmt::SystemInfoChange& c)
{
    const std::string text(c.text, strnlen(c.text, sizeof c.text));
    if (c.set > 1)
        return int32_t(SYS_ERR_INPUT);
    const bool set = c.set == 1;
    if (set && !printable(text))
        return int32_t(SYS_ERR_INPUT);
    // The longest text each field of the system information record holds.
    auto set_text = [&](SysText f, size_t max) {
        if (set && (text.empty() || text.size() > max))
            return int32_t(SYS_ERR_INPUT);
        b.set_sys_override(f, set ? std::optional<std::string>(text) : std::nullopt);
        return 0;
    };
    switch (static_cast<SystemField>(c.field)) {
    case SystemField::kName: return set_text(SysText::kName, sizeof(rsd_sys_info_t::sys_name) - 1);
    case SystemField::kDescription: return set_text(SysText::kDescription, mgmt::kSystemTextSize - 1);
    case SystemField::kLocation: return set_text(SysText::kLocation, sizeof(rsd_sys_info_t::sys_location) - 1);
    case SystemField::kMgmtAddress: {
        if (!set) {
            b.set_mgmt_override(std::nullopt);
            return 0;
        }
        in_addr a{};
        if (inet_pton(AF_INET, text.c_str(), &a) != 1 || a.s_addr == 0)
            return int32_t(SYS_ERR_INPUT);
        b.set_mgmt_override(ntohl(a.s_addr));
        return 0;
    }
    }
    return int32_t(SYS_ERR_INPUT);
}

}  // namespace

mgmt::SystemInfo system_info_request(LinuxBackend& backend, const mgmt::SystemInfoChange* change)
{
    mgmt::SystemInfo out{};
    if (change != nullptr)
        out.result = apply(backend, *change);
    const std::optional<std::string> texts[] = {backend.sys_override(SysText::kName),
                                                backend.sys_override(SysText::kDescription),
                                                backend.sys_override(SysText::kLocation)};
    copy_out(out.name, texts[0]);
    copy_out(out.description, texts[1]);
    copy_out(out.location, texts[2]);
    for (uint32_t k = 0; k < 3; ++k)
        if (texts[k])
            out.set_mask |= 1u << k;
    if (auto m = backend.mgmt_override()) {
        out.set_mask |= 1u << (uint32_t(SystemField::kMgmtAddress) - 1);
        out.mgmt_ipv4 = *m;
    }
    return out;
}

void update_request(LinuxBackend& backend, const mgmt::UpdateRequest& req, uint32_t nontrunk)
{
    const bool all = req.ports[0] == 0 && req.ports[1] == 0 && req.ports[2] == 0;
    for (uint32_t p = 0; p < nontrunk && p < 96; ++p) {
        if (!all && !(req.ports[p / 32] & (1u << (p % 32))))
            continue;
        lldp_change_event_t ev{};
        ev.port = p;
        ev.kind = LLDP_CHANGE_ANY;
        backend.event_dispatch(LLDP_NOTIFY_TYPE_AGENT, LLDP_EVENT_CHANGE, &ev);
    }
}

}  // namespace l2g
