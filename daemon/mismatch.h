// What a port's neighbor advertises that disagrees with the port itself: native VLAN, maximum
// frame size, duplex, voice VLAN, link aggregation and VLAN names. Everything is derived from the
// views the agent already hands out; a TLV that one end did not send (or the port does not
// announce) gives no finding.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mgmt/mgmt_proto.h"
#include "proto/lldp/lldp_view.h"
#include "proto/lldp/lldp_view_med.h"
#include "ski/ski_lldp.h"

namespace l2g {

using mgmt::MismatchKind;

// The kind's name in metrics labels ("native_vlan"), or "" for a value outside the kinds.
const char* mismatch_kind_label(MismatchKind k);
// The kind in log lines ("native VLAN").
const char* mismatch_kind_text(MismatchKind k);

struct Mismatch {
    MismatchKind kind{};
    uint32_t vlan_id = 0;    // VLAN names: the VLAN ID; else 0
    std::string local;       // what the port has
    std::string neighbor;    // what the neighbor advertises (valid UTF-8)

    // The identity of a finding: one per kind, one per VLAN for the names.
    bool same_finding(const Mismatch& o) const { return kind == o.kind && vlan_id == o.vlan_id; }
};

enum class Duplex { kUnknown, kHalf, kFull };

// The duplex mode an IEEE 802.3 MAU type (ifMauType numbering) stands for. Types whose name
// leaves the mode open, and numbers this table does not know, are kUnknown.
Duplex mau_duplex(uint32_t mau_type);
// The MAU type whose text the views show, or nothing for an empty or unknown text.
std::optional<uint32_t> mau_type_of_text(const char* text);

// The VLAN names of a view's text ("10(voice),20(data)", "..." when cut), by VLAN ID.
std::map<uint32_t, std::string> parse_vlan_names(const char* text, size_t size);

// Whether a neighbor view holds a neighbor.
bool neighbor_present(const display_entry_t& d);

// The findings for one port, ordered by kind, then VLAN ID. `local` is the port's local view,
// `local_med` its LLDP-MED local view (null: none), `nb` and `nb_med` the neighbor's views.
std::vector<Mismatch> find_mismatches(const display_entry_t& local, const display_med_entry_t* local_med,
                                      const display_entry_t& nb, const display_med_entry_t* nb_med);

// Keeps the findings of every port current: one pass over the ports each period (the neighbor's
// views and the port's own, one port at a time through the command channel), a log line when a
// finding appears and when it clears. A port without a neighbor has no finding, whatever the
// port itself has: after a pass that found no neighbor anywhere, the next passes read only the
// neighbor table's change time and count of insertions, and go over the ports again once either
// moves (a neighbor on an empty table is always an insertion).
class MismatchMonitor {
public:
    // Runs one read command of the multiplexer on `block`; returns its result.
    using Call = std::function<int32_t(uint32_t code, ski_lldp_param_t& block)>;
    using Log = std::function<void(int priority, const std::string& line)>;
    struct Port {
        uint32_t index = 0;
        std::string name;
    };

    // `log` defaults to the system log.
    MismatchMonitor(Call call, std::vector<Port> ports, Log log = nullptr);
    ~MismatchMonitor();
    MismatchMonitor(const MismatchMonitor&) = delete;
    MismatchMonitor& operator=(const MismatchMonitor&) = delete;

    // One pass over every port (or the look at the table that stands for it, above); `now` is
    // the time stamp of findings that appear in it.
    void poll(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    // Polls every `period` on a thread of its own until stop().
    void start(std::chrono::milliseconds period = std::chrono::seconds(1));
    void stop();

    // The current findings, ordered by port, kind and VLAN ID.
    std::vector<mgmt::MismatchRecord> records() const;

private:
    struct Held {
        Mismatch m;
        uint64_t since = 0;
    };
    // The port's findings; `seen_empty` true when its neighbor view was read and holds none.
    std::vector<Mismatch> evaluate(uint32_t port, bool& seen_empty);
    // The neighbor table's change time and count of insertions; nothing when the agent does not
    // give them.
    std::optional<std::pair<uint32_t, uint32_t>> table_mark();

    Call call_;
    std::vector<Port> ports_;
    Log log_;
    mutable std::mutex mu_;
    std::map<uint32_t, std::vector<Held>> held_;   // by port
    // The table's mark before the last pass, when that pass found no neighbor on any port.
    std::optional<std::pair<uint32_t, uint32_t>> empty_at_;   // poll's own
    std::mutex run_mu_;
    std::condition_variable run_cv_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace l2g
