#include "sim_fixture.h"

#include <cstring>
#include <vector>

#include "module/l2g_module.h"
#include "proto/lldp/proto_lldp.h"

namespace {
std::vector<void (*)()>& resets()
{
    static std::vector<void (*)()> v;
    return v;
}
}  // namespace

void sim_fixture_add_reset(void (*fn)())
{
    for (auto f : resets())
        if (f == fn)
            return;
    resets().push_back(fn);
}

void sim_fixture_run_resets()
{
    for (auto f : resets())
        f();
}

int32_t sim_fixture_init_module() { return init_module(); }
void sim_fixture_cleanup_module() { cleanup_module(); }

void lldp_test_reset_state()
{
    LLDP_LOCK();
    lldp_enable = 0;
    lldp_disable_action = 0;
    std::memset(lldp_sys_mac, 0, sizeof lldp_sys_mac);
    lldp_med_fast_repeat_count = 0;
    lldp_med_policy_auto = 0;
    std::memset(lldp_med_policy, 0, sizeof lldp_med_policy);
    std::memset(lldp_med_inventory, 0, sizeof lldp_med_inventory);
    std::memset(lldp_nalvo_info, 0, sizeof lldp_nalvo_info);
    std::memset(lldp_send_now, 0, sizeof lldp_send_now);
    std::memset(static_cast<void*>(lldp_port_entry), 0, sizeof lldp_port_entry);
    lldp_tx_thread_stop.store(0);
    lldp_timer_thread_stop.store(0);

    // What a start writes (its steps 1, 2, 5 and 7), without its registrations and threads.
    lldp_holdtime = 4;
    lldp_tx_interval = 30;
    lldp_reinit_delay = 2;
    lldp_ttl = 120;
    lldp_tx_delay = 2;
    for (uint32_t g = 0; g < LLDP_MIRROR_GROUPS; ++g) {
        rsd_mirror_group_t rec{};
        rsd_mirror_group_get(g, &rec);
        lldp_mirror_dest[g] = rec.dest_port;
    }
    rsd_sys_macAddr_get(0, lldp_sys_mac);
}
