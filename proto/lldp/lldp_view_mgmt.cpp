#include "proto/lldp/lldp_view_mgmt.h"

#include <cstring>

#include "proto/lldp/proto_lldp.h"
#include "proto/lldp/view_text.h"

uint32_t lldp_portRemoteMgmtAddr_get(uint32_t port, uint8_t idx, lldp_mgmt_addr_view_t* out, uint32_t max,
                                     uint32_t* count)
{
    if (out == nullptr || count == nullptr)
        return SYS_ERR_NULL_POINTER;
    if (!view_port_ok(port))
        return SYS_ERR_PORT_ID;
    if (idx != 0)
        return SYS_ERR_INPUT;
    uint32_t n = 0;
    {
        LLDP_LOCK();
        const lldp_remote_entry_t& r = lldp_db[port];
        if (r.chassis_id.type != 0) {
            for (const lldp_mgmt_addr_t& m : r.mgmt_addr) {
                if (n >= max)
                    break;
                if (m.valid == 0 || m.addr_len == 0 || m.addr_len > LLDP_MGMT_ADDR_MAX)
                    continue;
                lldp_mgmt_addr_view_t& v = out[n++];
                std::memset(&v, 0, sizeof v);
                v.subtype = m.subtype;
                v.addr_len = m.addr_len;
                v.if_subtype = m.if_subtype;
                v.if_number = m.if_number;
                std::memcpy(v.addr, m.addr, m.addr_len);
            }
        }
    }
    *count = n;
    return SYS_ERR_OK;
}
