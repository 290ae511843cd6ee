#include "sim_fixture.h"

#include <cstring>
#include <vector>

#include "module/l2g_module.h"
#include "proto/lldp/proto_lldp.h"
#include "support/agent_start_state.h"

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
    std::memset(lldp_sys_mac, 0, sizeof lldp_sys_mac);
    lldp_tx_thread_stop.store(0);
    lldp_timer_thread_stop.store(0);
    lldp_write_start_state();
}
