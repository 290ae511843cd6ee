// MAC/PHY data of an interface from the kernel's ethtool interface, in the form the IEEE 802.3
// MAC/PHY Configuration/Status TLV carries it.
#pragma once

#include <cstdint>
#include <string>

namespace l2g {

struct MacPhyInfo {
    uint8_t autoneg = 0;      // bit 0: supported, bit 1: enabled
    uint16_t advertised = 0;  // PMD auto-negotiation advertised capability (bit 15 = "other")
    uint16_t mau_type = 0;    // operational MAU type, 0 = unknown
};

// Speed in Mb/s and duplex (true = full) to the MAU type; 0 when there is no number for it.
uint16_t mau_type_for(uint32_t speed_mbps, bool full_duplex);

// Queries the interface; false (and zeros) when the driver reports nothing.
bool query_mac_phy(const std::string& ifname, MacPhyInfo& out);

}  // namespace l2g
