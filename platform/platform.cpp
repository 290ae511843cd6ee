// Forwarders from the service names to the installed backend, and the address formatters.
#include "platform/platform.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<PlatformBackend*> g_backend{nullptr};

PlatformBackend& be() { return *g_backend.load(std::memory_order_acquire); }

void vformat(char* out, size_t cap, const char* fmt, va_list ap)
{
    int n = std::vsnprintf(out, cap, fmt, ap);
    if (n < 0)
        out[0] = '\0';
}
}  // namespace

std::atomic<bool> platform_debug_gate{false};

PlatformBackend* platform_install(PlatformBackend* backend)
{
    PlatformBackend* prev = g_backend.exchange(backend, std::memory_order_acq_rel);
    platform_debug_refresh();
    return prev;
}

void platform_debug_refresh()
{
    PlatformBackend* b = g_backend.load(std::memory_order_acquire);
    bool any = false;
    for (uint32_t level = 0; b != nullptr && level <= 7 && !any; ++level)
        any = b->debug_enabled(level);
    platform_debug_gate.store(any, std::memory_order_relaxed);
}

PlatformBackend* platform_current() { return g_backend.load(std::memory_order_acquire); }

uint32_t sys_logic_port_num_ret() { return be().logic_port_num(); }
int32_t sys_port_lPort2uStr(uint32_t port, uint32_t type, char* buf) { return be().port_lport_to_ustr(port, type, buf); }
int32_t sys_port_isLPortPoe_ret(uint32_t port) { return be().port_is_poe(port); }
uint32_t sys_dev_chipFamilyId_ret(uint32_t unit) { return be().chip_family_id(unit); }
int32_t rsd_nic_handler_register(rsd_nic_handler_t* h) { return be().nic_handler_register(h); }
int32_t rsd_nic_handler_unregister(rsd_nic_handler_t* h) { return be().nic_handler_unregister(h); }
int32_t rsd_nic_pkt_alloc(uint32_t length, drv_nic_pkt_t** pkt) { return be().nic_pkt_alloc(length, pkt); }
int32_t rsd_nic_pkt_tx(drv_nic_pkt_t* pkt, const uint32_t* port_set, uint32_t a, uint32_t vid, uint32_t flags)
{
    return be().nic_pkt_tx(pkt, port_set, a, vid, flags);
}
int32_t rsd_nic_pkt_free(drv_nic_pkt_t* pkt) { return be().nic_pkt_free(pkt); }
int32_t rsd_acl_rsv_ruleEnable_set(uint32_t rule, uint32_t enable) { return be().acl_rsv_rule_enable_set(rule, enable); }
int32_t rsd_sys_macAddr_get(uint32_t unit, uint8_t* mac) { return be().sys_mac_get(unit, mac); }
int32_t rsd_sys_portMacAddr_get(uint32_t port, uint8_t* mac) { return be().port_mac_get(port, mac); }
int32_t rsd_sys_info_get(rsd_sys_info_t* info) { return be().sys_info_get(info); }
int32_t rsd_sys_ipAddr_get(const char* ifname, uint32_t* ip, uint32_t* mask) { return be().sys_ip_get(ifname, ip, mask); }
int32_t rsd_sys_jiffies_get(uint32_t* j) { return be().jiffies_get(j); }
int32_t rsd_sys_hz_get(uint32_t* hz) { return be().hz_get(hz); }
int32_t rsd_port_descp_get(uint32_t port, char* buf128) { return be().port_descp_get(port, buf128); }
int32_t rsd_port_macPhyInfo_get(uint32_t port, uint8_t* autoneg, uint16_t* adv, uint16_t* mau)
{
    return be().port_mac_phy_get(port, autoneg, adv, mau);
}
int32_t rsd_switch_maxFrameSize_get(uint32_t* size) { return be().max_frame_size_get(size); }
int32_t rsd_switch_portMaxFrameSize_get(uint32_t port, uint32_t* size) { return be().port_max_frame_size_get(port, size); }
int32_t rsd_trunk_port2Trunk_get(uint32_t port, uint32_t* trunk) { return be().trunk_port_to_trunk(port, trunk); }
int32_t rsd_mirror_group_get(uint32_t group, rsd_mirror_group_t* rec) { return be().mirror_group_get(group, rec); }
int32_t rsd_vlan_portOperPvid_get(uint32_t port, uint32_t* pvid) { return be().vlan_port_pvid_get(port, pvid); }
int32_t rsd_vlan_portOperVlanMembership_get(uint32_t port, uint32_t vid, uint32_t* m)
{
    return be().vlan_port_membership_get(port, vid, m);
}
int32_t rsd_vlan_name_get(uint32_t vid, char* buf40) { return be().vlan_name_get(vid, buf40); }
int32_t rsd_vlan_defaultVid_get(uint32_t* vid) { return be().vlan_default_vid_get(vid); }
int32_t rsd_vlan_voiceVid_get(uint32_t* vid) { return be().vlan_voice_vid_get(vid); }
int32_t voice_vlan_state_get(uint32_t* state) { return be().voice_vlan_state_get(state); }
int32_t voice_vlan_qos_get(voice_vlan_qos_t* qos) { return be().voice_vlan_qos_get(qos); }
int32_t board_lldp_poePortL2Data_get(uint32_t port, board_poe_l2data_t* rec) { return be().poe_l2data_get(port, rec); }
int32_t board_lldp_poePortL2Data_set(uint32_t port, uint32_t power, uint32_t w1, uint32_t priority, uint32_t type,
                                     uint32_t source, uint32_t w5)
{
    board_poe_l2data_t rec{power, w1, priority, source, type, w5};
    return be().poe_l2data_set(port, rec);
}

// The address formatters run for every received chassis and management address, so they format
// by hand rather than through printf.
int32_t sys_util_mac2Str(const uint8_t* mac, char* buf)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    char* p = buf;
    for (int i = 0; i < 6; ++i) {
        if (i != 0)
            *p++ = ':';
        *p++ = kHex[mac[i] >> 4];
        *p++ = kHex[mac[i] & 0xF];
    }
    *p = '\0';
    return 0;
}

int32_t sys_util_ip2Str(uint32_t ip, char* buf)
{
    char* p = buf;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned v = (ip >> shift) & 0xFF;
        if (v >= 100)
            *p++ = char('0' + v / 100);
        if (v >= 10)
            *p++ = char('0' + v / 10 % 10);
        *p++ = char('0' + v % 10);
        if (shift != 0)
            *p++ = '.';
    }
    *p = '\0';
    return 0;
}

int32_t sys_util_ipv62Str(const uint8_t* addr, char* buf, uint32_t len)
{
    if (len == 0)
        return 0;
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET6, addr, text, sizeof text) == nullptr)
        text[0] = '\0';
    std::snprintf(buf, len, "%s", text);
    return 0;
}

void* osal_alloc(size_t size) { return be().mem_alloc(size); }
void osal_free(void* p) { be().mem_free(p); }
void* osal_scratch_alloc(size_t size) { return be().scratch_alloc(size); }
void osal_scratch_free(void* p) { be().scratch_free(p); }
osal_thread_t osal_thread_create(const char* name, uint32_t stack, uint32_t prio, osal_thread_fn_t fn, void* arg)
{
    return be().thread_create(name, stack, prio, fn, arg);
}
void osal_thread_exit(int32_t code) { be().thread_exit(code); }
void osal_time_usleep(uint32_t usec) { be().usleep(usec); }
int32_t sys_notifier_observer_register(uint32_t type, uint32_t mask, sys_notifier_cb_t cb, uint32_t prio)
{
    return be().observer_register(type, mask, cb, prio);
}
int32_t sys_notifier_observer_unregister(uint32_t type, sys_notifier_cb_t cb) { return be().observer_unregister(type, cb); }
int32_t sys_notifier_event_dispatcher(uint32_t type, uint32_t event, void* data)
{
    return be().event_dispatch(type, event, data);
}

void sys_dbg(uint32_t level, int32_t category, const char* func, uint32_t line, const char* fmt, ...)
{
    if (!be().debug_enabled(level))
        return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vformat(text, sizeof text, fmt, ap);
    va_end(ap);
    be().debug_line(level, category, func, line, text);
}

void sys_log(uint32_t facility, uint32_t severity, const char* fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vformat(text, sizeof text, fmt, ap);
    va_end(ap);
    be().syslog_line(facility, severity, text);
}

void printk(const char* fmt, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    vformat(text, sizeof text, fmt, ap);
    va_end(ap);
    be().console_text(text);
}

int32_t ski_handler_register(uint32_t family, ski_handler_t handler) { return be().ski_register(family, handler); }
int32_t osal_copy_from_user(void* kbuf, const void* user, uint32_t len) { return be().copy_from_user(kbuf, user, len); }
int32_t osal_copy_to_user(void* user, const void* kbuf, uint32_t len) { return be().copy_to_user(user, kbuf, len); }
uint32_t sys_board_bootmsgLevel_ret() { return be().boot_msg_level(); }
