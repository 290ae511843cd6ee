#include "platform/linux/linux_ethtool.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace l2g {

namespace {

// PMD auto-negotiation capability bits of the TLV, numbered from the most significant bit.
constexpr uint16_t pmd_bit(int n) { return static_cast<uint16_t>(0x8000u >> n); }
constexpr uint16_t kPmd10BaseT = pmd_bit(1);
constexpr uint16_t kPmd10BaseTFD = pmd_bit(2);
constexpr uint16_t kPmd100BaseTX = pmd_bit(4);
constexpr uint16_t kPmd100BaseTXFD = pmd_bit(5);
constexpr uint16_t kPmdPause = pmd_bit(8);
constexpr uint16_t kPmdAsymPause = pmd_bit(9);
constexpr uint16_t kPmd1000BaseXFD = pmd_bit(13);
constexpr uint16_t kPmd1000BaseT = pmd_bit(14);
constexpr uint16_t kPmd1000BaseTFD = pmd_bit(15);
constexpr uint16_t kPmdOther = pmd_bit(0);

struct LinkModeBit {
    int mode;
    uint16_t pmd;
};
constexpr LinkModeBit kModeBits[] = {
    {ETHTOOL_LINK_MODE_10baseT_Half_BIT, kPmd10BaseT},
    {ETHTOOL_LINK_MODE_10baseT_Full_BIT, kPmd10BaseTFD},
    {ETHTOOL_LINK_MODE_100baseT_Half_BIT, kPmd100BaseTX},
    {ETHTOOL_LINK_MODE_100baseT_Full_BIT, kPmd100BaseTXFD},
    {ETHTOOL_LINK_MODE_1000baseT_Half_BIT, kPmd1000BaseT},
    {ETHTOOL_LINK_MODE_1000baseT_Full_BIT, kPmd1000BaseTFD},
    {ETHTOOL_LINK_MODE_1000baseX_Full_BIT, kPmd1000BaseXFD},
    {ETHTOOL_LINK_MODE_Pause_BIT, kPmdPause},
    {ETHTOOL_LINK_MODE_Asym_Pause_BIT, kPmdAsymPause},
};

bool mode_set(const std::vector<uint32_t>& words, int bit)
{
    size_t w = static_cast<size_t>(bit) / 32;
    return w < words.size() && (words[w] >> (bit % 32)) & 1u;
}

}  // namespace

uint16_t mau_type_for(uint32_t speed_mbps, bool full_duplex)
{
    // IANA MAU types of the twisted-pair and 10G families.
    switch (speed_mbps) {
    case 10: return full_duplex ? 11 : 10;       // 10BASE-T
    case 100: return full_duplex ? 16 : 15;      // 100BASE-TX
    case 1000: return full_duplex ? 30 : 29;     // 1000BASE-T
    case 10000: return full_duplex ? 54 : 0;     // 10GBASE-T
    default: return 0;
    }
}

bool query_mac_phy(const std::string& ifname, MacPhyInfo& out)
{
    out = MacPhyInfo{};
    if (ifname.empty() || ifname.size() >= IFNAMSIZ)
        return false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;

    // Two rounds: the first asks the kernel how many mask words it uses.
    // The settings record is followed by three masks of up to 127 words each.
    constexpr size_t kWords = (sizeof(ethtool_link_settings) + 3 * 127 * sizeof(uint32_t)) / sizeof(uint32_t);
    std::vector<uint32_t> room(kWords, 0);
    auto* s = reinterpret_cast<ethtool_link_settings*>(room.data());
    const uint32_t* masks = room.data() + sizeof(ethtool_link_settings) / sizeof(uint32_t);
    ifreq ifr{};
    std::memcpy(ifr.ifr_name, ifname.c_str(), ifname.size() + 1);
    s->cmd = ETHTOOL_GLINKSETTINGS;
    ifr.ifr_data = reinterpret_cast<char*>(s);
    bool ok = false;
    if (::ioctl(fd, SIOCETHTOOL, &ifr) == 0 && s->link_mode_masks_nwords < 0) {
        int nwords = -s->link_mode_masks_nwords;
        std::fill(room.begin(), room.end(), 0);
        s->cmd = ETHTOOL_GLINKSETTINGS;
        s->link_mode_masks_nwords = static_cast<int8_t>(nwords);
        if (nwords > 0 && nwords <= 127 && ::ioctl(fd, SIOCETHTOOL, &ifr) == 0) {
            size_t n = static_cast<size_t>(nwords);
            std::vector<uint32_t> supported(masks, masks + n);
            std::vector<uint32_t> advertising(masks + n, masks + 2 * n);
            if (mode_set(supported, ETHTOOL_LINK_MODE_Autoneg_BIT))
                out.autoneg |= 1;
            if (s->autoneg == AUTONEG_ENABLE)
                out.autoneg |= 2;
            bool any = false, other = false;
            for (size_t w = 0; w < advertising.size(); ++w)
                any = any || advertising[w] != 0;
            for (const auto& m : kModeBits)
                if (mode_set(advertising, m.mode))
                    out.advertised |= m.pmd;
            // Modes the TLV has no bit for (2.5G and up, fibre) are "other".
            for (int bit = 0; bit < static_cast<int>(32 * n); ++bit) {
                if (!mode_set(advertising, bit) || bit == ETHTOOL_LINK_MODE_Autoneg_BIT ||
                    bit == ETHTOOL_LINK_MODE_TP_BIT || bit == ETHTOOL_LINK_MODE_MII_BIT ||
                    bit == ETHTOOL_LINK_MODE_FIBRE_BIT || bit == ETHTOOL_LINK_MODE_Asym_Pause_BIT ||
                    bit == ETHTOOL_LINK_MODE_Pause_BIT)
                    continue;
                bool known = false;
                for (const auto& m : kModeBits)
                    known = known || m.mode == bit;
                other = other || !known;
            }
            if (any && other)
                out.advertised |= kPmdOther;
            if (s->speed != 0 && s->speed != static_cast<uint32_t>(SPEED_UNKNOWN))
                out.mau_type = mau_type_for(s->speed, s->duplex == DUPLEX_FULL);
            ok = true;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace l2g
