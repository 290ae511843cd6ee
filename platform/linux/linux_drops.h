// When the receive ring's drops are worth a log line: once when the kernel starts dropping
// frames, and again only after the ring went a while without a drop. The kernel counts drops
// per socket, and one socket receives for every port, so the count is that of all ports.
#pragma once

#include <chrono>
#include <cstdint>

namespace l2g {

class DropWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kQuiet{60};

    // The drop total at `now`; true when this starts a run of drops to be logged.
    bool note(uint64_t total, Clock::time_point now)
    {
        bool start = false;
        if (total > total_) {
            start = !dropping_;
            dropping_ = true;
            last_drop_ = now;
        } else if (dropping_ && now - last_drop_ >= kQuiet) {
            dropping_ = false;
        }
        total_ = total;
        return start;
    }

private:
    uint64_t total_ = 0;
    bool dropping_ = false;
    Clock::time_point last_drop_{};
};

}  // namespace l2g
