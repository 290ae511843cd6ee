// Frame reception: the receive callback of the packet driver. It owns the frame from the moment
// it is called; every path below releases it or hands it to transmission exactly once, and
// releases the scratch record with whatever VLAN-name nodes it did not hand to the table.
#include <cstring>

#include "proto/lldp/proto_lldp.h"

namespace {

// Disable actions; 0 and every other value filter the frame.
constexpr uint32_t kDisableFloodTagged = 1;   // forward with the frame's VLAN ID
constexpr uint32_t kDisableFloodUntagged = 2; // forward with VLAN 0
constexpr uint32_t kTxFlagsKeepVid = RSD_NIC_TX_FLAGS_KEEP_VID;
constexpr uint32_t kTxFlagsNoVid = RSD_NIC_TX_FLAGS_NO_VID;
constexpr uint32_t kTxArg = RSD_NIC_TX_ARG;

constexpr uint32_t kPortSetWords = (LLDP_PORT_SLOTS + 31) / 32;

// A received frame and the scratch record built from it. Releasing either is idempotent, so a
// path cannot free twice or forget one.
class RxFrame {
public:
    RxFrame(drv_nic_pkt_t* pkt, lldp_remote_entry_t* rec) : pkt_(pkt), rec_(rec) {}
    ~RxFrame()
    {
        release_frame();
        release_record();
    }
    RxFrame(const RxFrame&) = delete;
    RxFrame& operator=(const RxFrame&) = delete;

    drv_nic_pkt_t* pkt() const { return pkt_; }
    lldp_remote_entry_t* rec() const { return rec_; }

    void release_frame()
    {
        if (pkt_)
            rsd_nic_pkt_free(pkt_);
        pkt_ = nullptr;
    }
    // The frame now belongs to the driver.
    void hand_frame_over() { pkt_ = nullptr; }
    // Drops the VLAN-name nodes the record still owns (the record was not stored).
    void drop_vlan_names()
    {
        if (rec_)
            lldp_vlanNameTlv_free(&rec_->vlan_name);
    }
    void release_record()
    {
        if (rec_)
            osal_scratch_free(rec_);
        rec_ = nullptr;
    }

private:
    drv_nic_pkt_t* pkt_;
    lldp_remote_entry_t* rec_;
};

void disable_action(RxFrame& f)
{
    drv_nic_pkt_t* pkt = f.pkt();
    if (lldp_disable_action != kDisableFloodTagged && lldp_disable_action != kDisableFloodUntagged)
        return;  // filtered: the destructor releases the frame
    uint32_t set[kPortSetWords] = {};
    const uint32_t n = lldp_port_num();
    for (uint32_t p = 0; p < n && p < LLDP_PORT_SLOTS; ++p)
        if (p != pkt->rx_port)
            set[p / 32] |= 1u << (p % 32);
    if (lldp_disable_action == kDisableFloodTagged)
        rsd_nic_pkt_tx(pkt, set, kTxArg, pkt->rx_vid, kTxFlagsKeepVid);
    else
        rsd_nic_pkt_tx(pkt, set, kTxArg, 0, kTxFlagsNoVid);
    // Whatever the driver answered, the frame is its own now.
    f.hand_frame_over();
}

bool same_id(const lldp_tlv_info_t& stored, const lldp_tlv_info_t& got)
{
    // The raw ID is len - 1 octets; printable forms are compared over as many characters.
    size_t n = stored.len ? size_t(stored.len) - 1 : 0;
    if (n > sizeof stored.str)
        n = sizeof stored.str;
    return std::memcmp(stored.str, got.str, n) == 0;
}

void update_database(lldp_remote_entry_t* s)
{
    const uint8_t p = s->port;
    constexpr uint8_t slot = 0;
    const lldp_remote_entry_t& e = lldp_db[p + slot];

    if (e.chassis_id.type != 0 && e.port_id.type != 0 && e.port == p && same_id(e.chassis_id, s->chassis_id) &&
        same_id(e.port_id, s->port_id)) {
        LLDP_DBG(5, -1, __func__, __LINE__, "SAME NEIBGHOR! update port=%d i=%d\n", int(p), int(slot));
        _lldp_remoteEntry_insert(p, slot, s);
        return;
    }
    if (e.chassis_id.type == 0) {
        LLDP_DBG(5, -1, __func__, __LINE__, "ADD NEIBGHOR! create i=%d\n", int(slot));
        lldp_statistic.rem_tables_inserts++;
        _lldp_remoteEntry_insert(p, slot, s);
        return;
    }
    if (lldp_nic_handler.replace == 1) {
        _lldp_remoteEntry_insert(p, slot, s);
        return;
    }
    lldp_statistic.rem_tables_drops++;
    LLDP_DBG(5, -1, __func__, __LINE__, "lldp_db is full,no entry could be recorded.\n");
    lldp_vlanNameTlv_free(&s->vlan_name);
}

// Whether the frame the descriptor claims lies within the packet's data room. A descriptor whose
// length runs past the room would have the walk read beyond the buffer.
bool frame_in_room(const drv_nic_pkt_t& p)
{
    if (p.data == nullptr || p.end == nullptr || p.data > p.end || (p.head != nullptr && p.data < p.head))
        return false;
    return p.length <= size_t(p.end - p.data);
}

bool is_mirror_dest(uint32_t port)
{
    uint8_t is_dest = 0;
    lldp_mirrorDest_check(port, &is_dest);
    return is_dest == 1;
}

}  // namespace

uint32_t lldp_pkt_rx(drv_nic_pkt_t* pkt)
{
    if (pkt == nullptr)
        return SYS_ERR_NULL_POINTER;
    auto* rec = static_cast<lldp_remote_entry_t*>(osal_scratch_alloc(sizeof(lldp_remote_entry_t)));
    RxFrame f(pkt, rec);
    if (rec == nullptr)
        return 0;
    std::memset(rec, 0, sizeof *rec);

    LLDP_LOCK();
    if (lldp_enable != 1) {
        disable_action(f);
        return 0;
    }

    // A port outside the table would index past every per-port record.
    const uint32_t port = pkt->rx_port;
    if (port >= LLDP_PORT_SLOTS || port >= lldp_port_num())
        return 0;
    rec->port = uint8_t(port);
    LLDP_DBG(5, -1, __func__, __LINE__, "Receive LLDP PDU from port %d\n", int(port));

    const bool mirror_dest = is_mirror_dest(port);
    if (lldp_port_entry[port].rx_enable != 1 || lldp_enable != 1 || mirror_dest)
        return 0;

    // Tags, Ethertype: a frame too short to hold them has no LLDPDU to walk.
    const uint32_t type_off = LLDP_ETH_ADDR_LEN + (pkt->rx_outer_tag == 1 ? LLDP_ETH_TAG_LEN : 0) +
                              (pkt->rx_inner_tag == 1 ? LLDP_ETH_TAG_LEN : 0);
    const uint32_t pdu_off = type_off + LLDP_ETH_TYPE_LEN;
    if (pkt->length < pdu_off || !frame_in_room(*pkt))
        return 0;
    const uint16_t ethertype = uint16_t((pkt->data[type_off] << 8) | pkt->data[type_off + 1]);
    if (ethertype != LLDP_ETHERTYPE) {
        LLDP_DBG(5, -1, __func__, __LINE__, "Eror: wrong ETHERNET TYPE IN LLDP!\n");
        return 0;
    }

    // The port is known to lie in the table: the frame counters are counted in place.
    lldp_port_statistic_t& count = lldp_statistic.port[port];
    ++count.rx_frames_total;

    lldp_tlv_ctx_t ctx{};
    ctx.port = port;
    ctx.tlv = pkt->data + pdu_off;
    ctx.remain_len = pkt->length - pdu_off;
    lldp_tlv_walk(&ctx, rec);

    if (ctx.flags & LLDP_TLV_FLAG_ERROR) {
        ++count.rx_frames_errors;
        ++count.rx_frames_discarded;
        f.drop_vlan_names();
        LLDP_DBG(5, -1, __func__, __LINE__, "bad frame\n");
        return 0;
    }
    if ((ctx.flags & LLDP_TLV_FLAG_END) == 0) {
        ++count.rx_frames_discarded;
        f.drop_vlan_names();
        LLDP_DBG(5, -1, __func__, __LINE__, "discard frame\n");
        return 0;
    }
    if (ctx.flags & LLDP_TLV_FLAG_BAD_ACCEPT) {
        ++count.rx_frames_errors;
        LLDP_DBG(5, -1, __func__, __LINE__, "bad-but-accept frame\n");
    }

    update_database(rec);

    if (rec->ttl_left == 0)
        ++count.rx_frames_discarded;
    return 0;
}
