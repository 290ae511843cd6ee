// The daemon's management socket: credential checks, the audit trail, and the connections.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "daemon/config_record.h"
#include "daemon/neighbor_ages.h"
#include "mgmt/mgmt_check.h"
#include "mgmt/mgmt_proto.h"

namespace l2g {

// The name of a command code for logs ("SKI_LLDP_PORT_SET"), or "unknown".
const char* command_name(uint32_t code);
// The command's words in l2g-lldpctl's language with its port, slot or index by number, for the
// audit trail: "configure port 3 mode", "configure med policy 5", "clear neighbors 3"; "raw
// 0x50FF" for a code outside the command table.
std::string command_words(uint32_t code, const uint8_t* block);

// The audit trail of a write command that ran: one line naming the client ("uid=0 pid=12", or
// another channel's name for its client), the command and its result; a command the agent took
// also goes into the record, with the block as the client sent it.
void audit_write(const std::string& client, uint32_t family, uint32_t code, const uint8_t* sent, int32_t result,
                 ConfigRecord& record);

// Refusal entries of the audit trail, at most one line per client and reason in each interval;
// the next line of that client and reason says how many were not written. Used by one thread.
class RefusalLog {
public:
    explicit RefusalLog(std::chrono::milliseconds interval) : interval_(interval) {}
    // `what` follows "audit: refused uid=U pid=P" (": not root ...", " command ...").
    void refused(uid_t uid, pid_t pid, const std::string& what, std::chrono::steady_clock::time_point now);
    // Writes the counts of intervals that have ended, and forgets clients quiet for a while.
    void flush(std::chrono::steady_clock::time_point now);
    // Nothing held for a later flush.
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        std::chrono::steady_clock::time_point since;
        pid_t last_pid = 0;
        uint64_t suppressed = 0;
    };
    void write(uid_t uid, const std::string& what, Entry& e);
    std::chrono::milliseconds interval_;
    std::map<std::pair<uid_t, std::string>, Entry> entries_;
};

// One thread serves every connection: it accepts, checks credentials, reads requests without
// blocking, runs them and writes the replies. Clients beyond what it holds wait in the listen
// backlog; a client of the read group or of no privilege cannot take the share kept for root and
// the admin group, and no user but root holds more than kPerUserConnections at once.
class MgmtServer {
public:
    struct Hooks {
        // Runs one multiplexer command on `block` (3844 octets); `found` false when no handler
        // is registered for the family.
        std::function<int32_t(uint32_t family, uint32_t code, uint8_t* block, bool& found)> command;
        std::function<std::vector<mgmt::PoeRequest>()> poe_requests;
        std::function<std::vector<mgmt::MismatchRecord>()> mismatches;
        // Applies `change` when it is not null, and returns the overrides after it.
        std::function<mgmt::SystemInfo(const mgmt::SystemInfoChange* change)> system_info;
        std::function<void(const mgmt::UpdateRequest&)> update;
        // The ports' names as the platform holds them, by logical port; also how many ports the
        // neighbor list covers. Must not ask the interfaces anything.
        std::function<std::vector<std::string>()> port_names;
        // The kernel's receive drops (port, frames), ordered by port; port kRxDropsAllPorts for
        // a count of every port.
        std::function<std::vector<std::pair<uint32_t, uint64_t>>()> rx_drops;
    };

    MgmtServer(std::string path, mgmt::AccessPolicy policy, Hooks hooks, ConfigRecord& record);
    ~MgmtServer();
    MgmtServer(const MgmtServer&) = delete;
    MgmtServer& operator=(const MgmtServer&) = delete;

    // Creates the socket (mode 0660, group = the admin group) and listens, without accepting:
    // whoever connects waits until start(). Refuses a path that another daemon serves, that is
    // not a socket or whose folder is missing, so that the daemon can check it before the agent
    // sends anything.
    bool claim(std::string& err);
    // Claims the socket unless claimed already, and starts accepting.
    bool start(std::string& err);
    // Stops accepting, ends every client connection and removes the socket file.
    void stop();
    // Looks at every port's neighbor now, so that its age counts from when it was learnt rather
    // than from when a client first asked; the daemon calls it once a second. It reads the views
    // only when the neighbor table's change time has moved (and once more at the look after, for
    // changes within the same second). Any thread.
    void look_at_neighbors();

    // The replies sent so far, by status ("ok", "refused", "malformed", "unknown_family",
    // "unavailable"), every status listed.
    std::vector<std::pair<std::string, uint64_t>> replies_by_status() const;

    static constexpr int kMaxConnections = 512;        // held at once; more wait in the backlog
    static constexpr int kReservedConnections = 128;   // of these, for root and the admin group only
    static constexpr int kPerUserConnections = 32;     // per uid, root excepted
    static constexpr int kBacklog = 4096;
    static constexpr int kPressureConnections = 64;    // from here on the daemon is under pressure
    static constexpr int kIdleTimeoutMs = 60000;       // a silent client is dropped after this
    static constexpr int kBusyIdleTimeoutMs = 2000;    // ... and a reader's after this under pressure
    static constexpr int kRequestTimeoutMs = 5000;     // a request must arrive whole within this
    static constexpr int kReplyTimeoutMs = 10000;      // a reply must be taken whole within this
    static constexpr int kRefusalLogIntervalMs = 5000;
    static constexpr int kSweepMs = 100;               // the deadlines above are kept to this, while any runs
    static constexpr int kMaxLingering = 256;          // refused connections left for their client to close

private:
    struct Peer {
        uid_t uid = 0;
        gid_t gid = 0;
        pid_t pid = 0;
        std::vector<gid_t> groups;
        mgmt::Access access = mgmt::Access::kNone;
    };
    struct Conn;
    using Clock = std::chrono::steady_clock;

    void loop();
    void accept_some(Clock::time_point now);
    void on_readable(Conn& c, Clock::time_point now);
    void on_writable(Conn& c, Clock::time_point now);
    void sweep(Clock::time_point now);
    // Whether a sweep could find anything to do: a connection, a refused one lingering, accepting
    // paused, or refusal counts to write. Without any, the loop sleeps until a socket wakes it.
    bool sweep_due() const;
    void close_conn(int fd);
    void watch(Conn& c, bool want_write);
    void refuse(const Peer& peer, const std::string& what);
    void send_refusal(int fd, Clock::time_point now);
    void drain_refused(int fd);
    // Runs one whole request; the reply goes to c.out. False: close after the reply.
    bool handle_one(Conn& c, const mgmt::RequestHeader& h, const uint8_t* payload);
    void reply(Conn& c, mgmt::Kind kind, mgmt::Status status, const void* payload, uint32_t length);
    bool under_pressure() const;
    void count(mgmt::Status status);

    std::string path_;
    mgmt::AccessPolicy policy_;
    Hooks hooks_;
    ConfigRecord& record_;
    // Noted from every neighbor view read through the socket, and from a walk of the ports for
    // each age request.
    NeighborAges ages_;
    void note_neighbor(uint32_t code, int32_t result, const uint8_t* block);
    void note_all_neighbors();
    std::mutex look_mu_;             // one look at a time; guards the three below
    bool looked_ = false;
    uint32_t looked_change_ = 0;     // the change time at the last look
    bool moved_last_look_ = false;
    int listen_fd_ = -1;
    int stop_fd_ = -1;
    int epoll_fd_ = -1;
    bool claimed_ = false;   // the socket file at path_ is ours to remove
    std::atomic<bool> running_{false};
    std::thread thread_;
    static constexpr size_t kStatusCount = 5;
    std::atomic<uint64_t> replies_[kStatusCount] = {};   // read by the metrics

    // Used by the serving thread only.
    std::unordered_map<int, std::unique_ptr<Conn>> conns_;
    std::unordered_map<uid_t, int> per_uid_;
    int unprivileged_ = 0;   // connections of the read group
    bool accepting_ = true;
    std::unordered_map<int, Clock::time_point> lingering_;   // refused, until closed by the client or this
    RefusalLog refusals_{std::chrono::milliseconds(kRefusalLogIntervalMs)};
};

}  // namespace l2g
