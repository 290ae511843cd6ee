// The simulated switch: model, recording, cables and notifier. The virtual clock and its threads
// (sim_clock.cpp), fault injection (sim_faults.cpp) and the packet and memory ledger
// (sim_ledger.cpp) are classes of their own.
#include "platform/sim/sim_switch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// Frames that travel over cables may come back (a loop of cables, or a receive path that
// forwards); past this depth on one thread they are dropped instead of recursing forever.
thread_local int tls_cable_depth = 0;
constexpr int kMaxCableDepth = 8;

void copy_text(char* dst, size_t cap, const std::string& s)
{
    if (cap == 0)
        return;
    size_t n = std::min(cap - 1, s.size());
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}
}  // namespace

SimSwitch::SimSwitch(uint32_t ports) : nports_(std::clamp<uint32_t>(ports, 8, kMaxPorts)), ports_(kMaxPorts)
{
    for (uint32_t p = 0; p < kMaxPorts; ++p) {
        Port& port = ports_[p];
        port.name = std::to_string(p + 1);
        port.mac = {0x02, 0x00, 0x00, 0x01, uint8_t(p >> 8), uint8_t(p + 1)};
        port.adv = 0x6C01;   // 10/100 half and full, 1000BASE-T full
        port.mau = 30;       // 1000BASE-T full duplex
        port.membership[1] = RSD_VLAN_MEMBERSHIP_TAGGED;
    }
    vlan_names_[1] = "default";
    mirror_dest_.fill(kNoMirrorPort);
    trace_ = std::getenv("L2G_SIM_TRACE") != nullptr;
}

SimSwitch::~SimSwitch()
{
    if (!clock_.release_threads(std::chrono::seconds(5))) {
        std::fprintf(stderr, "SimSwitch destroyed while agent threads still run; unload the agent first\n");
        std::abort();
    }
    clock_.reap();
}

// ---------------------------------------------------------------------------------------------
// Model setters
// ---------------------------------------------------------------------------------------------
#define SIM_PORT_SET(p, stmt)              \
    do {                                   \
        std::lock_guard lk(mu_);           \
        if ((p) < kMaxPorts) {             \
            Port& port = ports_[p];        \
            stmt;                          \
        }                                  \
    } while (0)

void SimSwitch::set_port_num(uint32_t n)
{
    std::lock_guard lk(mu_);
    nports_ = std::clamp<uint32_t>(n, 8, kMaxPorts);
}
uint32_t SimSwitch::port_num() const
{
    std::lock_guard lk(mu_);
    return nports_;
}
void SimSwitch::set_port_name(uint32_t p, const std::string& name) { SIM_PORT_SET(p, port.name = name); }
void SimSwitch::set_port_mac(uint32_t p, const std::array<uint8_t, 6>& mac) { SIM_PORT_SET(p, port.mac = mac); }
void SimSwitch::set_link(uint32_t p, bool up) { SIM_PORT_SET(p, port.link = up); }
bool SimSwitch::link(uint32_t p) const
{
    std::lock_guard lk(mu_);
    return p < kMaxPorts && ports_[p].link;
}
void SimSwitch::set_port_descr(uint32_t p, const std::string& d) { SIM_PORT_SET(p, port.descr = d); }
void SimSwitch::set_port_poe(uint32_t p, int32_t is_poe) { SIM_PORT_SET(p, port.poe = is_poe); }
void SimSwitch::set_poe_record(uint32_t p, const board_poe_l2data_t& rec) { SIM_PORT_SET(p, port.poe_rec = rec); }
void SimSwitch::set_mac_phy(uint32_t p, uint8_t autoneg, uint16_t adv, uint16_t mau)
{
    SIM_PORT_SET(p, port.autoneg = autoneg; port.adv = adv; port.mau = mau);
}
void SimSwitch::set_port_max_frame(uint32_t p, uint32_t size) { SIM_PORT_SET(p, port.max_frame = size); }
void SimSwitch::set_max_frame(uint32_t size)
{
    std::lock_guard lk(mu_);
    max_frame_ = size;
}
void SimSwitch::set_trunk(uint32_t p, uint32_t trunk) { SIM_PORT_SET(p, port.trunk = trunk); }
void SimSwitch::set_pvid(uint32_t p, uint32_t pvid) { SIM_PORT_SET(p, port.pvid = pvid); }
void SimSwitch::set_vlan_membership(uint32_t p, uint32_t vid, uint32_t m) { SIM_PORT_SET(p, port.membership[vid] = m); }
void SimSwitch::set_vlan_name(uint32_t vid, const std::string& name)
{
    std::lock_guard lk(mu_);
    vlan_names_[vid] = name;
}
void SimSwitch::set_voice_vlan(uint32_t state, uint32_t vid, voice_vlan_qos_t qos)
{
    std::lock_guard lk(mu_);
    voice_state_ = state;
    voice_vid_ = vid;
    voice_qos_ = qos;
}
void SimSwitch::set_default_vid(uint32_t vid)
{
    std::lock_guard lk(mu_);
    default_vid_ = vid;
}
void SimSwitch::set_mirror_dest(uint32_t group, uint32_t port)
{
    std::lock_guard lk(mu_);
    if (group < kMirrorGroups)
        mirror_dest_[group] = port;
}
void SimSwitch::set_sys_name(const std::string& s)
{
    std::lock_guard lk(mu_);
    sys_name_ = s;
}
void SimSwitch::set_sys_location(const std::string& s)
{
    std::lock_guard lk(mu_);
    sys_location_ = s;
}
void SimSwitch::set_sys_desc(const std::string& s)
{
    std::lock_guard lk(mu_);
    sys_desc_ = s;
}
void SimSwitch::set_sys_mac(const std::array<uint8_t, 6>& mac)
{
    std::lock_guard lk(mu_);
    sys_mac_ = mac;
}
void SimSwitch::set_sys_ip(uint32_t ip, uint32_t mask)
{
    std::lock_guard lk(mu_);
    sys_ip_ = ip;
    sys_mask_ = mask;
}
void SimSwitch::set_chip_family(uint32_t id)
{
    std::lock_guard lk(mu_);
    chip_family_ = id;
}
void SimSwitch::set_jiffies(uint32_t j) { clock_.set_jiffies(j); }
void SimSwitch::set_hz(uint32_t hz) { clock_.set_hz(hz); }
void SimSwitch::set_boot_msg_level(uint32_t level)
{
    std::lock_guard lk(mu_);
    boot_level_ = level;
}
void SimSwitch::set_console_echo(std::FILE* f)
{
    std::lock_guard lk(mu_);
    echo_ = f;
}

int32_t SimSwitch::link_event(uint32_t p, bool up)
{
    set_link(p, up);
    uint32_t data[2] = {p, up ? 1u : 0u};
    return event_dispatch(LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, data);
}

// ---------------------------------------------------------------------------------------------
// Faults
// ---------------------------------------------------------------------------------------------
std::optional<int32_t> SimSwitch::injected(Svc s) { return faults_.hit(size_t(s)); }

void SimSwitch::fail(Svc s, std::optional<int32_t> code) { faults_.always(size_t(s), code.value_or(fault_code(s))); }
void SimSwitch::fail_next(Svc s, uint32_t k, std::optional<int32_t> code)
{
    faults_.next(size_t(s), k, code.value_or(fault_code(s)));
}
void SimSwitch::fail_at(Svc s, uint32_t k, std::optional<int32_t> code)
{
    faults_.at(size_t(s), k, code.value_or(fault_code(s)));
}
void SimSwitch::clear_faults() { faults_.clear(); }
uint64_t SimSwitch::calls(Svc s) const { return faults_.calls(size_t(s)); }

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------
std::vector<SimSwitch::Frame> SimSwitch::sent() const
{
    std::lock_guard lk(mu_);
    return sent_;
}
std::vector<SimSwitch::Frame> SimSwitch::sent_on(uint32_t port) const
{
    std::lock_guard lk(mu_);
    std::vector<Frame> out;
    for (const Frame& f : sent_)
        if (std::find(f.ports.begin(), f.ports.end(), port) != f.ports.end())
            out.push_back(f);
    return out;
}
std::vector<SimSwitch::DebugLine> SimSwitch::debug_lines() const
{
    std::lock_guard lk(mu_);
    return debug_;
}
std::vector<SimSwitch::SyslogLine> SimSwitch::syslog() const
{
    std::lock_guard lk(mu_);
    return syslog_;
}
std::string SimSwitch::console() const
{
    std::lock_guard lk(mu_);
    return console_;
}
std::vector<SimSwitch::Dispatch> SimSwitch::dispatches() const
{
    std::lock_guard lk(mu_);
    return dispatches_;
}
std::vector<SimSwitch::PoeSet> SimSwitch::poe_sets() const
{
    std::lock_guard lk(mu_);
    return poe_sets_;
}
std::vector<std::pair<uint32_t, uint32_t>> SimSwitch::acl_calls() const
{
    std::lock_guard lk(mu_);
    return acl_;
}
std::vector<SimSwitch::Registration> SimSwitch::registrations() const
{
    std::lock_guard lk(mu_);
    return regs_;
}
void SimSwitch::clear_records()
{
    std::lock_guard lk(mu_);
    sent_.clear();
    debug_.clear();
    syslog_.clear();
    console_.clear();
    dispatches_.clear();
    poe_sets_.clear();
    acl_.clear();
    regs_.clear();
}

const rsd_nic_handler_t* SimSwitch::nic_handler() const
{
    std::lock_guard lk(mu_);
    return nic_handlers_.empty() ? nullptr : nic_handlers_.front();
}
size_t SimSwitch::nic_handler_count() const
{
    std::lock_guard lk(mu_);
    return nic_handlers_.size();
}
std::vector<SimSwitch::Observer> SimSwitch::observers() const
{
    std::lock_guard lk(mu_);
    return observers_;
}
ski_handler_t SimSwitch::ski_handler(uint32_t family) const
{
    std::lock_guard lk(mu_);
    auto it = ski_.find(family);
    return it == ski_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Packets
// ---------------------------------------------------------------------------------------------
int32_t SimSwitch::nic_pkt_alloc(uint32_t length, drv_nic_pkt_t** pkt)
{
    if (pkt == nullptr)
        return kErrBadArg;
    if (const auto fault = injected(Svc::PktAlloc)) {
        *pkt = nullptr;
        return *fault;
    }
    *pkt = ledger_.new_packet(length, /*allocated=*/true);
    return 0;
}

int32_t SimSwitch::nic_pkt_free(drv_nic_pkt_t* pkt) { return ledger_.release(pkt, "free") ? 0 : kErrBadArg; }

int32_t SimSwitch::nic_pkt_tx(drv_nic_pkt_t* pkt, const uint32_t* port_set, uint32_t a, uint32_t vid, uint32_t flags)
{
    const std::optional<int32_t> fault = injected(Svc::PktTx);
    Frame f;
    if (!ledger_.take_for_transmit(pkt, f.octets))
        return kErrBadArg;
    {
        if (port_set)
            for (uint32_t w = 0; w < RSD_PORTMASK_WORDS; ++w)
                f.port_set[w] = port_set[w];
        for (uint32_t p = 0; p < 32 * RSD_PORTMASK_WORDS; ++p)
            if (f.port_set[p / 32] & (1u << (p % 32)))
                f.ports.push_back(p);
        f.arg = a;
        f.vid = vid;
        f.flags = flags;
        f.result = fault ? *fault : 0;
        std::lock_guard lk(mu_);
        sent_.push_back(f);
    }
    if (fault)
        return *fault;
    for (uint32_t p : f.ports)
        deliver_on_cable(p, f.octets);
    return 0;
}

void SimSwitch::deliver_on_cable(uint32_t from_port, const std::vector<uint8_t>& octets)
{
    uint32_t peer = 0;
    {
        std::lock_guard lk(mu_);
        if (from_port >= kMaxPorts || !ports_[from_port].cable)
            return;
        peer = *ports_[from_port].cable;
        if (!ports_[from_port].link || !ports_[peer].link)
            return;
        if (tls_cable_depth >= kMaxCableDepth) {
            ledger_.packet_error("frame dropped: cable loop deeper than 8");
            return;
        }
    }
    uint8_t outer = 0, inner = 0;
    uint16_t vid = 0;
    auto tpid_at = [&](size_t off) { return octets.size() >= off + 4 && octets[off] == 0x81 && octets[off + 1] == 0x00; };
    if (tpid_at(12)) {
        outer = 1;
        vid = uint16_t(((octets[14] << 8) | octets[15]) & 0x0FFF);
        if (tpid_at(16))
            inner = 1;
    }
    ++tls_cable_depth;
    inject(peer, octets, outer, inner, vid);
    --tls_cable_depth;
}

uint32_t SimSwitch::inject(uint32_t port, const std::vector<uint8_t>& octets, uint8_t outer_tag, uint8_t inner_tag,
                           uint16_t vid)
{
    drv_nic_pkt_t* pkt = ledger_.new_packet(uint32_t(octets.size()), /*allocated=*/false);
    if (!octets.empty())
        std::memcpy(pkt->data, octets.data(), octets.size());
    pkt->length = uint32_t(octets.size());
    pkt->tail = pkt->data + octets.size();
    pkt->rx_port = port;
    pkt->rx_outer_tag = outer_tag;
    pkt->rx_inner_tag = inner_tag;
    pkt->rx_vid = vid;
    drv_nic_rx_cb_t cb = nullptr;
    {
        std::lock_guard lk(mu_);
        for (rsd_nic_handler_t* h : nic_handlers_) {
            if (octets.size() < 6 || h->rx_cbf == nullptr)
                continue;
            bool match = true;
            for (int i = 0; i < 6; ++i)
                if ((octets[i] & h->dmac_mask[i]) != (h->dmac[i] & h->dmac_mask[i]))
                    match = false;
            if (match) {
                cb = h->rx_cbf;
                break;
            }
        }
    }
    if (cb == nullptr) {
        ledger_.release(pkt, "free");
        return uint32_t(kErrNoReceiver);
    }
    return cb(pkt);
}

void SimSwitch::connect(uint32_t a, uint32_t b)
{
    std::lock_guard lk(mu_);
    if (a >= kMaxPorts || b >= kMaxPorts)
        return;
    for (uint32_t p : {a, b})
        if (ports_[p].cable)
            ports_[*ports_[p].cable].cable.reset();
    ports_[a].cable = b;
    ports_[b].cable = a;
    ports_[a].link = ports_[b].link = true;
}

void SimSwitch::disconnect(uint32_t p)
{
    std::lock_guard lk(mu_);
    if (p >= kMaxPorts || !ports_[p].cable)
        return;
    ports_[*ports_[p].cable].cable.reset();
    ports_[p].cable.reset();
}

size_t SimSwitch::outstanding_packets() const { return ledger_.outstanding_packets(); }
std::vector<std::string> SimSwitch::packet_errors() const { return ledger_.packet_errors(); }
uint64_t SimSwitch::packets_allocated() const { return ledger_.packets_allocated(); }

// ---------------------------------------------------------------------------------------------
// Switch driver and system services
// ---------------------------------------------------------------------------------------------
uint32_t SimSwitch::logic_port_num()
{
    std::lock_guard lk(mu_);
    return nports_;
}

int32_t SimSwitch::port_lport_to_ustr(uint32_t port, uint32_t, char* buf)
{
    if (const auto fault = injected(Svc::PortName))
        return *fault;
    std::lock_guard lk(mu_);
    if (!port_ok(port) || buf == nullptr)
        return kErrBadArg;
    copy_text(buf, 32, ports_[port].name);
    return 0;
}

int32_t SimSwitch::port_is_poe(uint32_t port)
{
    std::lock_guard lk(mu_);
    return port_ok(port) ? ports_[port].poe : 0;
}

uint32_t SimSwitch::chip_family_id(uint32_t)
{
    std::lock_guard lk(mu_);
    return chip_family_;
}

int32_t SimSwitch::nic_handler_register(rsd_nic_handler_t* h)
{
    const std::optional<int32_t> fault = injected(Svc::NicRegister);
    std::lock_guard lk(mu_);
    int32_t rc = fault ? *fault : (h == nullptr ? kErrBadArg : 0);
    if (rc == 0)
        nic_handlers_.push_back(h);
    regs_.push_back({Reg::NicRegister, 0, 0, 0, h, h && h->name ? h->name : "", rc});
    return rc;
}

int32_t SimSwitch::nic_handler_unregister(rsd_nic_handler_t* h)
{
    const std::optional<int32_t> fault = injected(Svc::NicUnregister);
    std::lock_guard lk(mu_);
    int32_t rc = fault ? *fault : 0;
    if (rc == 0) {
        auto it = std::find(nic_handlers_.begin(), nic_handlers_.end(), h);
        if (it == nic_handlers_.end())
            rc = kErrNotFound;
        else
            nic_handlers_.erase(it);
    }
    regs_.push_back({Reg::NicUnregister, 0, 0, 0, h, h && h->name ? h->name : "", rc});
    return rc;
}

int32_t SimSwitch::acl_rsv_rule_enable_set(uint32_t rule, uint32_t enable)
{
    const std::optional<int32_t> fault = injected(Svc::AclRule);
    std::lock_guard lk(mu_);
    acl_.emplace_back(rule, enable);
    return fault ? *fault : 0;
}

int32_t SimSwitch::sys_mac_get(uint32_t, uint8_t* mac)
{
    if (const auto fault = injected(Svc::SysMac))
        return *fault;
    if (mac == nullptr)
        return kErrBadArg;
    std::lock_guard lk(mu_);
    std::memcpy(mac, sys_mac_.data(), 6);
    return 0;
}

int32_t SimSwitch::port_mac_get(uint32_t port, uint8_t* mac)
{
    if (const auto fault = injected(Svc::PortMac))
        return *fault;
    std::lock_guard lk(mu_);
    if (!port_ok(port) || mac == nullptr)
        return kErrBadArg;
    std::memcpy(mac, ports_[port].mac.data(), 6);
    return 0;
}

int32_t SimSwitch::sys_info_get(rsd_sys_info_t* info)
{
    if (const auto fault = injected(Svc::SysInfo))
        return *fault;
    if (info == nullptr)
        return kErrBadArg;
    std::lock_guard lk(mu_);
    copy_text(info->sys_name, sizeof info->sys_name, sys_name_);
    copy_text(info->sys_location, sizeof info->sys_location, sys_location_);
    copy_text(info->sys_desc, sizeof info->sys_desc, sys_desc_);
    return 0;
}

int32_t SimSwitch::sys_ip_get(const char*, uint32_t* ip, uint32_t* mask)
{
    if (const auto fault = injected(Svc::SysIp))
        return *fault;
    std::lock_guard lk(mu_);
    if (ip)
        *ip = sys_ip_;
    if (mask)
        *mask = sys_mask_;
    return 0;
}

int32_t SimSwitch::jiffies_get(uint32_t* j)
{
    if (const auto fault = injected(Svc::Jiffies))
        return *fault;
    if (j == nullptr)
        return kErrBadArg;
    *j = clock_.jiffies();
    return 0;
}

int32_t SimSwitch::hz_get(uint32_t* hz)
{
    if (const auto fault = injected(Svc::Hz))
        return *fault;
    if (hz == nullptr)
        return kErrBadArg;
    *hz = clock_.hz();
    return 0;
}

int32_t SimSwitch::port_descp_get(uint32_t port, char* buf128)
{
    if (const auto fault = injected(Svc::PortDescr))
        return *fault;
    std::lock_guard lk(mu_);
    if (!port_ok(port) || buf128 == nullptr)
        return kErrBadArg;
    copy_text(buf128, 128, ports_[port].descr);
    return 0;
}

int32_t SimSwitch::port_mac_phy_get(uint32_t port, uint8_t* autoneg, uint16_t* adv, uint16_t* mau)
{
    if (const auto fault = injected(Svc::MacPhy))
        return *fault;
    std::lock_guard lk(mu_);
    if (!port_ok(port))
        return kErrBadArg;
    if (autoneg)
        *autoneg = ports_[port].autoneg;
    if (adv)
        *adv = ports_[port].adv;
    if (mau)
        *mau = ports_[port].mau;
    return 0;
}

int32_t SimSwitch::max_frame_size_get(uint32_t* size)
{
    if (const auto fault = injected(Svc::MaxFrame))
        return *fault;
    if (size == nullptr)
        return kErrBadArg;
    std::lock_guard lk(mu_);
    *size = max_frame_;
    return 0;
}

int32_t SimSwitch::port_max_frame_size_get(uint32_t port, uint32_t* size)
{
    if (const auto fault = injected(Svc::PortMaxFrame))
        return *fault;
    std::lock_guard lk(mu_);
    if (!port_ok(port) || size == nullptr)
        return kErrBadArg;
    *size = ports_[port].max_frame;
    return 0;
}

int32_t SimSwitch::trunk_port_to_trunk(uint32_t port, uint32_t* trunk)
{
    if (const auto fault = injected(Svc::Trunk))
        return *fault;
    std::lock_guard lk(mu_);
    if (!port_ok(port) || trunk == nullptr)
        return kErrBadArg;
    *trunk = ports_[port].trunk;
    return 0;
}

int32_t SimSwitch::mirror_group_get(uint32_t group, rsd_mirror_group_t* rec)
{
    if (const auto fault = injected(Svc::Mirror))
        return *fault;
    if (group >= kMirrorGroups || rec == nullptr)
        return kErrBadArg;
    std::lock_guard lk(mu_);
    *rec = rsd_mirror_group_t{};
    rec->dest_port = mirror_dest_[group];
    return 0;
}

int32_t SimSwitch::vlan_port_pvid_get(uint32_t port, uint32_t* pvid)
{
    if (const auto fault = injected(Svc::Pvid))
        return *fault;
    std::lock_guard lk(mu_);
    if (!port_ok(port) || pvid == nullptr)
        return kErrBadArg;
    *pvid = ports_[port].pvid;
    return 0;
}

int32_t SimSwitch::vlan_port_membership_get(uint32_t port, uint32_t vid, uint32_t* membership)
{
    if (const auto fault = injected(Svc::VlanMember))
        return *fault;
    std::lock_guard lk(mu_);
    if (!port_ok(port) || membership == nullptr || vid > 4095)
        return kErrBadArg;
    auto it = ports_[port].membership.find(vid);
    *membership = it == ports_[port].membership.end() ? 0 : it->second;
    return 0;
}

int32_t SimSwitch::vlan_name_get(uint32_t vid, char* buf40)
{
    if (const auto fault = injected(Svc::VlanName))
        return *fault;
    if (buf40 == nullptr || vid > 4095)
        return kErrBadArg;
    std::lock_guard lk(mu_);
    auto it = vlan_names_.find(vid);
    copy_text(buf40, 40, it == vlan_names_.end() ? std::string() : it->second);
    return 0;
}

int32_t SimSwitch::vlan_default_vid_get(uint32_t* vid)
{
    if (const auto fault = injected(Svc::DefaultVid))
        return *fault;
    if (vid == nullptr)
        return kErrBadArg;
    std::lock_guard lk(mu_);
    *vid = default_vid_;
    return 0;
}

int32_t SimSwitch::vlan_voice_vid_get(uint32_t* vid)
{
    if (const auto fault = injected(Svc::VoiceVid))
        return *fault;
    if (vid == nullptr)
        return kErrBadArg;
    std::lock_guard lk(mu_);
    *vid = voice_vid_;
    return 0;
}

int32_t SimSwitch::voice_vlan_state_get(uint32_t* state)
{
    if (const auto fault = injected(Svc::VoiceState))
        return *fault;
    if (state == nullptr)
        return kErrBadArg;
    std::lock_guard lk(mu_);
    *state = voice_state_;
    return 0;
}

int32_t SimSwitch::voice_vlan_qos_get(voice_vlan_qos_t* qos)
{
    if (const auto fault = injected(Svc::VoiceQos))
        return *fault;
    if (qos == nullptr)
        return kErrBadArg;
    std::lock_guard lk(mu_);
    *qos = voice_qos_;
    return 0;
}

int32_t SimSwitch::poe_l2data_get(uint32_t port, board_poe_l2data_t* rec)
{
    if (const auto fault = injected(Svc::PoeGet))
        return *fault;
    std::lock_guard lk(mu_);
    if (!port_ok(port) || rec == nullptr)
        return kErrBadArg;
    *rec = ports_[port].poe_rec;
    return 0;
}

int32_t SimSwitch::poe_l2data_set(uint32_t port, const board_poe_l2data_t& rec)
{
    const std::optional<int32_t> fault = injected(Svc::PoeSet);
    std::lock_guard lk(mu_);
    poe_sets_.push_back({port, rec});
    if (fault)
        return *fault;
    return port_ok(port) ? 0 : kErrBadArg;
}

// ---------------------------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------------------------
void* SimSwitch::mem_alloc(size_t size)
{
    if (injected(Svc::Alloc))
        return nullptr;
    return ledger_.alloc(size);
}

void SimSwitch::mem_free(void* p) { ledger_.free(p); }

uint64_t SimSwitch::allocs() const { return ledger_.allocs(); }
size_t SimSwitch::outstanding_allocs() const { return ledger_.outstanding_allocs(); }
std::vector<std::string> SimSwitch::memory_errors() const { return ledger_.memory_errors(); }

// ---------------------------------------------------------------------------------------------
// Threads and the virtual clock (SimClock)
// ---------------------------------------------------------------------------------------------
osal_thread_t SimSwitch::thread_create(const char* name, uint32_t stack, uint32_t prio, osal_thread_fn_t fn, void* arg)
{
    // A null entry fails like an injected fault, with the sim's own code.
    const std::optional<int32_t> fault = injected(Svc::ThreadCreate);
    const bool failed = fault || fn == nullptr;
    clock_.reap();
    Registration r{Reg::ThreadCreate, 0, prio, stack, reinterpret_cast<const void*>(fn), name ? name : "", 0};
    if (failed)
        r.result = fault && *fault != 0 ? *fault : kErrBadArg;
    {
        std::lock_guard lk(mu_);
        regs_.push_back(r);
    }
    return failed ? 0 : clock_.start_thread(r.name, stack, prio, fn, arg);
}

void SimSwitch::thread_exit(int32_t code)
{
    const std::optional<std::string> name = clock_.mark_exit();
    std::lock_guard lk(mu_);
    regs_.push_back({Reg::ThreadExit, 0, 0, 0, nullptr, name.value_or("(not an agent thread)"), code});
}

void SimSwitch::usleep(uint32_t usec) { clock_.sleep(usec); }
bool SimSwitch::wait_threads_asleep() { return clock_.wait_threads_asleep(); }
bool SimSwitch::advance_seconds(uint32_t n) { return clock_.advance_seconds(n); }
uint64_t SimSwitch::now_seconds() const { return clock_.now_seconds(); }
std::vector<SimSwitch::ThreadInfo> SimSwitch::threads() const { return clock_.threads(); }
size_t SimSwitch::live_threads() const { return clock_.live_threads(); }
std::vector<std::string> SimSwitch::clock_errors() const { return clock_.clock_errors(); }

// ---------------------------------------------------------------------------------------------
// Notifier
// ---------------------------------------------------------------------------------------------
int32_t SimSwitch::observer_register(uint32_t type, uint32_t mask, sys_notifier_cb_t cb, uint32_t prio)
{
    const std::optional<int32_t> fault = injected(Svc::ObserverRegister);
    std::lock_guard lk(mu_);
    int32_t rc = fault ? *fault : (cb == nullptr ? kErrBadArg : 0);
    if (rc == 0)
        observers_.push_back({type, mask, cb, prio});
    regs_.push_back({Reg::ObserverRegister, type, mask, prio, reinterpret_cast<const void*>(cb), "", rc});
    return rc;
}

int32_t SimSwitch::observer_unregister(uint32_t type, sys_notifier_cb_t cb)
{
    const std::optional<int32_t> fault = injected(Svc::ObserverUnregister);
    std::lock_guard lk(mu_);
    int32_t rc = fault ? *fault : 0;
    if (rc == 0) {
        auto it = std::find_if(observers_.begin(), observers_.end(),
                               [&](const Observer& o) { return o.type == type && o.cb == cb; });
        if (it == observers_.end())
            rc = kErrNotFound;
        else
            observers_.erase(it);
    }
    regs_.push_back({Reg::ObserverUnregister, type, 0, 0, reinterpret_cast<const void*>(cb), "", rc});
    return rc;
}

int32_t SimSwitch::event_dispatch(uint32_t type, uint32_t event, void* data)
{
    const std::optional<int32_t> fault = injected(Svc::Dispatch);
    std::vector<sys_notifier_cb_t> targets;
    {
        std::lock_guard lk(mu_);
        if (!fault)
            for (const Observer& o : observers_)
                if (o.type == type && (o.mask & event) != 0)
                    targets.push_back(o.cb);
        dispatches_.push_back({type, event, uint32_t(targets.size())});
    }
    if (fault)
        return *fault;
    for (sys_notifier_cb_t cb : targets)
        cb(event, data);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Logs, console, command channel, board
// ---------------------------------------------------------------------------------------------
void SimSwitch::debug_line(uint32_t level, int32_t category, const char* func, uint32_t line, const char* text)
{
    std::lock_guard lk(mu_);
    debug_.push_back({level, category, func ? func : "", line, text ? text : ""});
    if (trace_)
        std::fprintf(stderr, "[dbg %u %s:%u] %s", level, func ? func : "", line, text ? text : "");
}

void SimSwitch::syslog_line(uint32_t facility, uint32_t severity, const char* text)
{
    std::lock_guard lk(mu_);
    syslog_.push_back({facility, severity, text ? text : ""});
    if (trace_)
        std::fprintf(stderr, "[syslog %u.%u] %s\n", facility, severity, text ? text : "");
}

void SimSwitch::console_text(const char* text)
{
    std::lock_guard lk(mu_);
    if (text == nullptr)
        return;
    console_ += text;
    if (trace_)
        std::fprintf(stderr, "[console] %s", text);
    if (echo_) {
        std::fputs(text, echo_);
        std::fflush(echo_);
    }
}

int32_t SimSwitch::ski_register(uint32_t family, ski_handler_t handler)
{
    const std::optional<int32_t> fault = injected(Svc::SkiRegister);
    std::lock_guard lk(mu_);
    int32_t rc = fault ? *fault : (handler == nullptr ? kErrBadArg : 0);
    if (rc == 0)
        ski_[family] = handler;
    regs_.push_back({Reg::SkiRegister, family, 0, 0, reinterpret_cast<const void*>(handler), "", rc});
    return rc;
}

int32_t SimSwitch::command(uint32_t code, void* block, uint32_t family)
{
    ski_handler_t h = ski_handler(family);
    if (h == nullptr)
        return kErrNoHandler;
    return h(code, block);
}

int32_t SimSwitch::copy_from_user(void* kbuf, const void* user, uint32_t len)
{
    if (const auto fault = injected(Svc::CopyFromUser))
        return *fault;
    if (kbuf == nullptr || user == nullptr)
        return kErrBadAddress;
    std::memcpy(kbuf, user, len);
    return 0;
}

int32_t SimSwitch::copy_to_user(void* user, const void* kbuf, uint32_t len)
{
    if (const auto fault = injected(Svc::CopyToUser))
        return *fault;
    if (kbuf == nullptr || user == nullptr)
        return kErrBadAddress;
    std::memcpy(user, kbuf, len);
    return 0;
}

uint32_t SimSwitch::boot_msg_level()
{
    std::lock_guard lk(mu_);
    return boot_level_;
}
