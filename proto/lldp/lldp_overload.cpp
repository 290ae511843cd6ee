// TLV overload report: the group sizes of a port's LLDPDU, added up from the transmit rows
// (kTxRows) with the same size functions that frame assembly charges, without building a frame.
#include "proto/lldp/proto_lldp.h"
#include "proto/lldp/lldp_tx_build.h"

#include <iterator>

using namespace lldp_tx;

namespace {

struct Tally {
    lldp_tlv_overload_t& o;

    // Adds a group; once the total has passed the limit every later group is flagged too,
    // as transmission places no TLV after the first one that does not fit.
    void check(int32_t size, uint8_t& over)
    {
        o.total += size;
        if (o.total > o.limit) {
            over = 1;
            o.over = 1;
        }
    }
};

// A report group: its fields and when its step runs (nullptr: always). The groups of LLDP-MED
// run under the condition of their rows, the inventory group whenever LLDP-MED is on.
struct ReportGroup {
    TxGroup group;
    int32_t lldp_tlv_overload_t::*size;
    uint8_t lldp_tlv_overload_t::*over;
    TxCond checked;
};

constexpr ReportGroup kGroups[] = {
    {TxGroup::MedCapa, &lldp_tlv_overload_t::med_capa_size, &lldp_tlv_overload_t::med_capa_over, tx_med},
    {TxGroup::MedLocation, &lldp_tlv_overload_t::med_location_size, &lldp_tlv_overload_t::med_location_over,
     tx_med_location},
    {TxGroup::MedPolicy, &lldp_tlv_overload_t::med_policy_size, &lldp_tlv_overload_t::med_policy_over, tx_med_policy},
    {TxGroup::MedExtPower, &lldp_tlv_overload_t::med_ext_power_size, &lldp_tlv_overload_t::med_ext_power_over,
     tx_med_ext_power},
    {TxGroup::Dot3, &lldp_tlv_overload_t::dot3_size, &lldp_tlv_overload_t::dot3_over, nullptr},
    {TxGroup::Basic, &lldp_tlv_overload_t::basic_size, &lldp_tlv_overload_t::basic_over, nullptr},
    {TxGroup::MedInventory, &lldp_tlv_overload_t::med_inventory_size, &lldp_tlv_overload_t::med_inventory_over,
     tx_med},
    {TxGroup::Dot1, &lldp_tlv_overload_t::dot1_size, &lldp_tlv_overload_t::dot1_over, nullptr},
};

constexpr bool groups_in_order()
{
    for (size_t i = 1; i < std::size(kGroups); ++i)
        if (kGroups[i].group <= kGroups[i - 1].group)
            return false;
    return true;
}
static_assert(groups_in_order(), "the report adds its groups in the order of the rows");

// What the report counts of one row: for each TLV the row gives, its charge or the row's own
// report size.
int32_t row_report_size(const TxRow& row, LldpduBuild& b)
{
    if (!(row.counted != nullptr ? row.counted : row.sent)(b))
        return 0;
    int32_t s = 0;
    for (uint32_t i = 0; i < row.instances; i = tx_next(row, b, i)) {
        const int32_t size = row.size(b, i);
        if (size != kNoTlv)
            s += row.report_size == kAsCharged ? size : row.report_size;
    }
    return s;
}

}  // namespace

uint32_t lldp_portTlvOverload_get(uint32_t port, lldp_tlv_overload_t* o)
{
    if (o == nullptr)
        return SYS_ERR_NULL_POINTER;
    LLDP_LOCK();
    if (port >= lldp_port_num() || port >= LLDP_PORT_SLOTS)
        return SYS_ERR_PORT_ID;
    // The rows read what transmission reads for their sizes; nothing is written.
    LldpduBuild b;
    b.port = port;
    b.e = &lldp_port_entry[port];

    const uint32_t f = max_frame_size_read(port);
    *o = lldp_tlv_overload_t{};
    o->limit = budget_limit(f);
    Tally t{*o};

    char name[kPortNameBuf];
    o->mandatory_size = mandatory_size(port_name_read(port, name));
    t.check(o->mandatory_size, o->mandatory_over);

    for (const ReportGroup& g : kGroups) {
        if (g.checked != nullptr && !g.checked(b))
            continue;
        int32_t size = 0;
        for (const TxRow& row : kTxRows)
            if (row.group == g.group)
                size += row_report_size(row, b);
        o->*g.size = size;
        t.check(size, o->*g.over);
    }

    o->remain = o->limit - o->total;
    return 0;
}
