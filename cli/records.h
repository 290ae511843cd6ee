// The agent's fixed records as JSON values whose keys are the records' field names. Text fields
// are read only within their fixed size, whether or not they hold a NUL.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "api/lldp_display.h"
#include "api/lldp_records.h"
#include "cmdlang/coordinates.h"

namespace l2g::ctl {

using Json = nlohmann::ordered_json;

Json entry_json(const display_entry_t& d);
Json med_json(const display_med_entry_t& d);
// Counters; per-port rows for the logical ports listed, named by `names`.
Json table_counters_json(const lldp_statistic_t& s);
Json port_counters_json(const lldp_port_statistic_t& s);
Json port_entry_json(const lldp_port_entry_t& e);
// Parts of the port record, as port_entry_json names them.
Json tlv_sel_json(const lldp_tlv_sel_t& s);
Json med_tlv_sel_json(const lldp_med_tlv_sel_t& s);
std::string vlan_mask_text(const uint32_t (&mask)[128]);   // "1,10-20", empty for none
Json policy_json(const lldp_med_policy_t& p);
Json location_json(const lldp_med_location_t& l);
Json overload_json(const lldp_tlv_overload_t& o);
// A coordinate LCI decoded: degrees, altitude and datum.
Json coordinates_json(const cmdlang::Coordinates& c);

// A fixed-size text field up to its first NUL or its end.
template <size_t N>
std::string field_text(const char (&f)[N])
{
    size_t n = 0;
    while (n < N && f[n] != '\0')
        ++n;
    return std::string(f, n);
}
std::string hex_text(const uint8_t* p, size_t n, const char* sep = "");

// True when a neighbor view holds a neighbor (an unused slot gives an all-zero view).
bool entry_present(const display_entry_t& d);

}  // namespace l2g::ctl
