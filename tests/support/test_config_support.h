// Helpers of the configuration, observer and multiplexer tests: a tap on the change events and
// copies of agent state taken under the state lock.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "proto/lldp/proto_lldp.h"
#include "support/sim_fixture.h"

namespace cfgt {

inline lldp_port_entry_t entry(uint32_t port)
{
    LLDP_LOCK();
    return lldp_port_entry[port];
}

template <class F>
void with_entry(uint32_t port, F&& f)
{
    LLDP_LOCK();
    f(lldp_port_entry[port]);
}

inline std::vector<uint8_t> send_now()
{
    LLDP_LOCK();
    return std::vector<uint8_t>(lldp_send_now, lldp_send_now + LLDP_PORT_SLOTS);
}

inline void clear_send_now()
{
    LLDP_LOCK();
    std::memset(lldp_send_now, 0, sizeof lldp_send_now);
}

// The ports whose send-now flag is set, ascending.
inline std::vector<uint32_t> raised_ports()
{
    std::vector<uint32_t> out;
    auto f = send_now();
    for (uint32_t p = 0; p < LLDP_PORT_SLOTS; ++p)
        if (f[p])
            out.push_back(p);
    return out;
}

inline std::vector<uint32_t> port_range(uint32_t from, uint32_t to_excl)
{
    std::vector<uint32_t> v;
    for (uint32_t p = from; p < to_excl; ++p)
        v.push_back(p);
    return v;
}

// Every octet of the agent's configuration tables, for "nothing changed" checks.
struct StateImage {
    std::vector<uint8_t> octets;
    bool operator==(const StateImage&) const = default;
};

inline StateImage state_image()
{
    StateImage s;
    LLDP_LOCK();
    auto add = [&s](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        s.octets.insert(s.octets.end(), b, b + n);
    };
    add(lldp_port_entry, sizeof lldp_port_entry);
    add(lldp_med_policy, sizeof lldp_med_policy);
    add(lldp_med_inventory, sizeof lldp_med_inventory);
    add(lldp_nalvo_info, sizeof lldp_nalvo_info);
    add(lldp_send_now, sizeof lldp_send_now);
    add(lldp_mirror_dest, sizeof lldp_mirror_dest);
    const uint32_t scalars[] = {lldp_enable, lldp_disable_action, lldp_ttl, lldp_tx_interval, lldp_holdtime,
                                lldp_tx_delay, lldp_reinit_delay, lldp_med_fast_repeat_count, lldp_med_policy_auto};
    add(scalars, sizeof scalars);
    return s;
}

// Records every change event dispatched while it lives (notifier type 0, event 4), with a copy
// of the state the event's receiver would see, and whether the state lock was free at that
// moment (setters must release it before dispatching).
class EventTap {
public:
    struct Seen {
        lldp_change_event_t ev;
        lldp_port_entry_t entry;       // the event's port (port 0 for all-port events)
        uint32_t policy_auto;
        char inventory[12][LLDP_STR_LEN];
        char nalvo[8][LLDP_STR_LEN];
        bool lock_free;
    };

    EventTap()
    {
        seen().clear();
        EXPECT_EQ(sys_notifier_observer_register(LLDP_NOTIFY_TYPE_AGENT, LLDP_MASK_CHANGE, &EventTap::observe, 1), 0);
    }
    ~EventTap() { sys_notifier_observer_unregister(LLDP_NOTIFY_TYPE_AGENT, &EventTap::observe); }
    EventTap(const EventTap&) = delete;
    EventTap& operator=(const EventTap&) = delete;

    std::vector<Seen> events() const
    {
        std::lock_guard lk(mu());
        return seen();
    }
    void clear()
    {
        std::lock_guard lk(mu());
        seen().clear();
    }

private:
    static int32_t observe(uint32_t event, void* data)
    {
        if (event != LLDP_EVENT_CHANGE || data == nullptr)
            return 0;
        Seen s{};
        std::memcpy(&s.ev, data, sizeof s.ev);
        // Another thread can take the lock only when the dispatching thread does not hold it.
        std::atomic<bool> free{false};
        std::thread([&free] {
            if (lldp_state_mutex().try_lock()) {
                free = true;
                lldp_state_mutex().unlock();
            }
        }).join();
        s.lock_free = free;
        {
            LLDP_LOCK();
            s.entry = lldp_port_entry[s.ev.port < LLDP_PORT_SLOTS ? s.ev.port : 0];
            s.policy_auto = lldp_med_policy_auto;
            std::memcpy(s.inventory, lldp_med_inventory, sizeof s.inventory);
            std::memcpy(s.nalvo, lldp_nalvo_info, sizeof s.nalvo);
        }
        std::lock_guard lk(mu());
        seen().push_back(s);
        return 0;
    }
    static std::vector<Seen>& seen()
    {
        static std::vector<Seen> v;
        return v;
    }
    static std::mutex& mu()
    {
        static std::mutex m;
        return m;
    }
};

// (all_ports, port, kind) of an event, for comparisons and messages.
struct Ev {
    uint32_t all_ports, port, kind;
    bool operator==(const Ev&) const = default;
};
inline Ev ev_of(const lldp_change_event_t& e) { return {e.all_ports, e.port, e.kind}; }
inline std::vector<Ev> evs(const EventTap& tap)
{
    std::vector<Ev> v;
    for (const auto& s : tap.events())
        v.push_back(ev_of(s.ev));
    return v;
}
inline std::ostream& operator<<(std::ostream& os, const Ev& e)
{
    return os << "{" << e.all_ports << ", " << e.port << ", " << lldp_changeKind_name(e.kind) << "}";
}

// The debug lines of one function, as texts.
inline std::vector<std::string> debug_of(const SimSwitch& sim, const std::string& func)
{
    std::vector<std::string> out;
    for (const auto& d : sim.debug_lines())
        if (d.func == func)
            out.push_back(d.text);
    return out;
}

}  // namespace cfgt
