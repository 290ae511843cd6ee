// When a port's receive drops are worth a log line: once when the kernel starts dropping its
// frames, and again only after the port went a while without a drop.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>

namespace l2g {

class DropWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kQuiet{60};

    // The port's drop total at `now`; true when this starts a run of drops to be logged.
    bool note(uint32_t port, uint64_t total, Clock::time_point now)
    {
        State& s = ports_[port];
        bool start = false;
        if (total > s.total) {
            start = !s.dropping;
            s.dropping = true;
            s.last_drop = now;
        } else if (s.dropping && now - s.last_drop >= kQuiet) {
            s.dropping = false;
        }
        s.total = total;
        return start;
    }

private:
    struct State {
        uint64_t total = 0;
        bool dropping = false;
        Clock::time_point last_drop{};
    };
    std::map<uint32_t, State> ports_;
};

}  // namespace l2g
