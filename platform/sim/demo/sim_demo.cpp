// Demo on the simulated switch: the agent loads on a 28-port switch, two ports joined by a
// cable exchange LLDPDUs for a few virtual seconds, then the agent unloads. The agent's console
// lines are printed as they come; lines starting with "[demo]" are this program's.
#include <cstdio>

#include "module/l2g_module.h"
#include "platform/platform.h"
#include "platform/sim/sim_switch.h"
#include "proto/lldp/proto_lldp.h"

int main()
{
    SimSwitch sim(28);
    ScopedPlatform use(sim);
    sim.set_boot_msg_level(2);
    sim.set_console_echo(stdout);
    sim.set_sys_name("sim-switch");

    std::printf("[demo] loading the agent on a simulated %u-port switch (boot message level 2)\n",
                sim.port_num());
    int32_t rc = init_module();
    if (rc != 0) {
        std::printf("[demo] load failed with %d\n", rc);
        return 1;
    }
    sim.wait_threads_asleep();
    for (const auto& t : sim.threads())
        std::printf("[demo] thread \"%s\" running (priority %u)\n", t.name.c_str(), t.prio);

    std::printf("[demo] 3 seconds with the agent disabled\n");
    sim.advance_seconds(3);
    std::printf("[demo] frames sent: %zu\n", sim.sent().size());

    std::printf("[demo] cable between ports 1 and 2; agent and both ports enabled\n");
    sim.connect(0, 1);
    sim.link_event(0, true);
    sim.link_event(1, true);
    lldp_port_set(0, 3);
    lldp_port_set(1, 3);
    lldp_enable_set(1);
    sim.advance_seconds(5);
    std::printf("[demo] after 5 seconds: %zu frames on port 1, %zu on port 2\n", sim.sent_on(0).size(),
                sim.sent_on(1).size());
    for (uint32_t p = 0; p < 2; ++p) {
        static display_entry_t d;   // 3836 octets; kept off the stack
        if (lldp_portRemoteEntryInfo_get(p, 0, &d) == 0)
            std::printf("[demo] port %u sees chassis \"%s\", port \"%s\"\n", p + 1, d.chassis_id_str, d.port_id_str);
        else
            std::printf("[demo] port %u has no neighbor\n", p + 1);
    }
    lldp_enable_set(0);
    std::printf("[demo] agent disabled: %zu frames in all (shutdown LLDPDUs included)\n", sim.sent().size());

    std::printf("[demo] unloading\n");
    sim.run_with_clock([] { cleanup_module(); });
    std::printf("[demo] threads still running: %zu; packets not released: %zu\n", sim.live_threads(),
                sim.outstanding_packets());
    return sim.outstanding_packets() == 0 && sim.packet_errors().empty() ? 0 : 1;
}
