// Frame reception.
#include "proto/lldp/proto_lldp.h"

uint32_t lldp_pkt_rx(drv_nic_pkt_t* pkt)
{
    if (pkt == nullptr)
        return SYS_ERR_NULL_POINTER;
    rsd_nic_pkt_free(pkt);
    return 0;
}
