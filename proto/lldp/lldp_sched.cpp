// Transmit scheduler and timer tick: the one-pass functions the two threads loop around.
#include <optional>

#include "proto/lldp/proto_lldp.h"
#include "proto/lldp/lldp_tx_build.h"
#include "proto/lldp/lldp_tx_size.h"

using lldp_tx::is_set;

namespace {

// Decides for one port whether an LLDPDU goes out now, and rearms its timers. Returns the length
// of the LLDPDU built into b (made only then: a build record is some 2.6 KB to clear) for
// sending, 0 when none goes out.
uint32_t tx_port_decision(uint32_t p, std::optional<LldpduBuild>& b)
{
    lldp_port_entry_t& e = lldp_port_entry[p];
    if (!is_set(e.tx_enable) || !is_set(lldp_enable) || !is_set(e.link_status))
        return 0;   // a pending send-now flag waits for the port to become eligible
    // Fast start ignores the interval and the delay; periodic and triggered LLDPDUs wait for
    // the delay; nothing goes out while the reinitialisation delay runs.
    const bool selected = e.reinit_timer == 0 &&
                          (e.fast_start_count != 0 ||
                           (e.tx_delay_timer == 0 && (e.tx_timer == 0 || lldp_send_now[p] == 1)));
    if (!selected)
        return 0;
    lldp_send_now[p] = 0;
    uint8_t mirror_dest = 0;
    lldp_mirrorDest_check(p, &mirror_dest);
    uint32_t length = 0;
    if (mirror_dest != 1) {
        length = lldp_pdu_prepare(p, b.emplace());
        e.tx_delay_timer = lldp_tx_delay;
    }
    e.tx_timer = lldp_tx_interval;
    if (e.fast_start_count != 0)
        --e.fast_start_count;
    return length;
}

template <class T>
void count_down(T& t)
{
    if (t != 0)
        --t;
}

}  // namespace

void lldp_tx_pass()
{
    const uint32_t n = lldp_port_num();
    for (uint32_t p = 0; p < n && p < LLDP_PORT_SLOTS; ++p) {
        // The lock is taken per port for the decision and the build, and the frame goes out
        // after it is released: management and reception never wait for a whole pass, nor for
        // a system call.
        std::optional<LldpduBuild> b;
        uint32_t length = 0;
        {
            LLDP_LOCK();
            length = tx_port_decision(p, b);
        }
        if (length != 0)
            lldp_pkt_send(p, b->frame, length);
    }
}

void lldp_timer_tick()
{
    LLDP_LOCK();
    const uint32_t n = lldp_port_num();
    for (uint32_t p = 0; p < n && p < LLDP_PORT_SLOTS; ++p) {
        lldp_port_entry_t& e = lldp_port_entry[p];
        count_down(e.tx_delay_timer);
        count_down(e.reinit_timer);
        count_down(e.tx_timer);
    }
    // Trunk ports never age their neighbors.
    const uint32_t nontrunk = lldp_nontrunk_num(n);
    for (uint32_t p = 0; p < nontrunk && p < LLDP_PORT_SLOTS; ++p) {
        lldp_remote_entry_t& r = lldp_db[p];
        if (r.chassis_id.type == 0)
            continue;
        if (r.ttl_left != 0)
            --r.ttl_left;
        else
            _lldp_remoteEntry_remove(uint8_t(p), 0);
    }
}
