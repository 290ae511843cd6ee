// Frame output, shutdown LLDPDU, port mode and the global switch.
#include "proto/lldp/proto_lldp.h"
#include "proto/lldp/lldp_tx_build.h"

using namespace lldp_tx;

namespace {

constexpr uint32_t kPortSetWords = RSD_PORTMASK_WORDS;
static_assert(kPortSetWords * 32 >= LLDP_PORT_SLOTS);
constexpr uint32_t kAclRuleLldp = 31;

enum : uint8_t { kModeRxOnly = 1, kModeTxOnly = 2, kModeTxRx = 3, kModeDisabled = 4 };

bool is_mirror_dest(uint32_t port)
{
    uint8_t dest = 0;
    lldp_mirrorDest_check(port, &dest);
    return dest == 1;
}

// A port that is transmitting tells its neighbor to forget it before it stops.
bool shutdown_due(uint32_t port)
{
    const lldp_port_entry_t& e = lldp_port_entry[port];
    return is_set(e.tx_enable) && is_set(e.link_status) && !is_mirror_dest(port);
}

}  // namespace

uint32_t lldp_pkt_send(uint32_t port, const uint8_t* frame, uint32_t length)
{
    // No frame means nothing to send, whatever length comes with it: an empty packet must not
    // go out and be counted as an LLDPDU.
    if (port >= LLDP_PORT_SLOTS || frame == nullptr)
        return 0;
    // Words beyond ceil(N / 32) stay zero, so the set is right whatever the service reads.
    uint32_t port_set[kPortSetWords] = {};
    port_set[port / 32] = 1u << (port % 32);

    drv_nic_pkt_t* pkt = nullptr;
    if (rsd_nic_pkt_alloc(length, &pkt) != 0 || pkt == nullptr)
        return 0;
    if (pkt->data == nullptr || (pkt->end != nullptr && size_t(pkt->end - pkt->data) < length)) {
        // A packet without room for the frame must not be written past its end.
        rsd_nic_pkt_free(pkt);
        return 0;
    }
    std::memcpy(pkt->data, frame, length);
    pkt->tail = pkt->data + length;
    pkt->length = length;
    if (rsd_nic_pkt_tx(pkt, port_set, RSD_NIC_TX_ARG, 0, RSD_NIC_TX_FLAGS_NO_VID) == 0) {
        LLDP_LOCK();
        lldp_port_statistic_inc(port, LLDP_STAT_TX_FRAMES_TOTAL);
    }
    return 0;
}

uint32_t lldp_mirrorDest_check(uint32_t port, uint8_t* is_dest)
{
    LLDP_LOCK();
    uint8_t dest = 0;
    for (uint32_t g = 0; g < LLDP_MIRROR_GROUPS; ++g)
        if (lldp_mirror_dest[g] == port)
            dest = 1;
    if (is_dest != nullptr)
        *is_dest = dest;
    return 0;
}

void lldp_shutdownPdu_send(uint32_t port)
{
    if (port >= LLDP_PORT_SLOTS)
        return;
    LLDP_LOCK();
    uint8_t frame[kFrameMax] = {};
    TlvWriter w(frame, sizeof frame - 2);
    const uint32_t l = lldp_pdu_head(port, 0, w);
    const uint32_t length = uint32_t(w.offset()) + 2;   // End of LLDPDU: two zero octets
    if (is_set(lldp_port_entry[port].link_status) && lldp_pdu_sendable(l))
        lldp_pkt_send(port, frame, length);
    lldp_port_entry[port].tx_delay_timer = lldp_tx_delay;
}

uint32_t lldp_pdu_prepare(uint32_t port, LldpduBuild& b)
{
    if (port >= LLDP_PORT_SLOTS)
        return 0;
    LLDP_LOCK();
    const uint32_t length = lldp_pdu_build(port, b);
    return is_set(lldp_port_entry[port].link_status) && lldp_pdu_sendable(b.name_len) ? length : 0;
}

void lldp_pdu_send(uint32_t port)
{
    LLDP_LOCK();
    LldpduBuild b;
    if (const uint32_t length = lldp_pdu_prepare(port, b); length != 0)
        lldp_pkt_send(port, b.frame, length);
}

uint32_t lldp_port_set(uint32_t port, uint8_t mode)
{
    LLDP_LOCK();
    if (port >= lldp_port_num() || port >= LLDP_PORT_SLOTS)
        return SYS_ERR_PORT_ID;
    lldp_port_entry_t& e = lldp_port_entry[port];
    switch (mode) {
    case kModeTxOnly:
        e.tx_enable = 1;
        e.rx_enable = 0;
        break;
    case kModeTxRx:
        e.rx_enable = 1;
        e.tx_enable = 1;
        break;
    case kModeRxOnly:
        if (shutdown_due(port))
            lldp_shutdownPdu_send(port);
        e.rx_enable = 1;
        e.tx_enable = 0;
        break;
    case kModeDisabled:
        if (shutdown_due(port))
            lldp_shutdownPdu_send(port);
        e.rx_enable = 0;
        e.tx_enable = 0;
        break;
    default:
        break;
    }
    return 0;
}

uint32_t lldp_enable_set(uint32_t enable)
{
    if (enable >= 2)
        return SYS_ERR_INPUT;
    // Rule 31 stays on either way: reception needs LLDP frames also while the agent is off.
    const int32_t rc = rsd_acl_rsv_ruleEnable_set(kAclRuleLldp, 1);
    if (rc != 0)
        return uint32_t(rc);

    LLDP_LOCK();
    const uint32_t previous = lldp_enable;
    lldp_enable = enable;
    if (previous != 1 || enable != 0)
        return 0;
    const uint32_t nontrunk = lldp_nontrunk_num(lldp_port_num());
    for (uint32_t p = 0; p < nontrunk && p < LLDP_PORT_SLOTS; ++p) {
        if (shutdown_due(p))
            lldp_shutdownPdu_send(p);
        lldp_port_entry[p].reinit_timer = lldp_reinit_delay;
        // Removed by the next timer tick, not counted as an age-out.
        lldp_remote_entry_t& n = lldp_db[p];
        if (n.chassis_id.type != 0 && n.ttl_left != 0) {
            n.ttl_left = 0;
            n.ttl = 0;
        }
    }
    return 0;
}
