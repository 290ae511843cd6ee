// The daemon's management socket: credential checks, the audit trail, and one thread per client.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "daemon/config_record.h"
#include "daemon/neighbor_ages.h"
#include "mgmt/mgmt_check.h"
#include "mgmt/mgmt_proto.h"

namespace l2g {

// The name of a command code for logs ("SKI_LLDP_PORT_SET"), or "unknown".
const char* command_name(uint32_t code);

// The audit trail of a write command that ran: one line naming the client ("uid=0 pid=12", or
// another channel's name for its client), the command and its result; a command the agent took
// also goes into the record, with the block as the client sent it.
void audit_write(const std::string& client, uint32_t family, uint32_t code, const uint8_t* sent, int32_t result,
                 ConfigRecord& record);

class MgmtServer {
public:
    struct Hooks {
        // Runs one multiplexer command on `block` (3844 octets); `found` false when no handler
        // is registered for the family.
        std::function<int32_t(uint32_t family, uint32_t code, uint8_t* block, bool& found)> command;
        std::function<std::vector<mgmt::PoeRequest>()> poe_requests;
        std::function<std::vector<mgmt::MismatchRecord>()> mismatches;
    };

    MgmtServer(std::string path, mgmt::AccessPolicy policy, Hooks hooks, ConfigRecord& record);
    ~MgmtServer();
    MgmtServer(const MgmtServer&) = delete;
    MgmtServer& operator=(const MgmtServer&) = delete;

    // Creates the socket (mode 0660, group = the admin group) and starts accepting.
    bool start(std::string& err);
    // Stops accepting, ends every client connection and removes the socket file.
    void stop();

    // The replies sent so far, by status ("ok", "refused", "malformed", "unknown_family",
    // "unavailable"), every status listed.
    std::vector<std::pair<std::string, uint64_t>> replies_by_status() const;

    static constexpr int kMaxClients = 32;
    static constexpr int kIdleTimeoutMs = 60000;   // a silent client is dropped after this
    static constexpr int kPartTimeoutMs = 5000;    // a request must arrive whole within this

private:
    struct Peer {
        uid_t uid = 0;
        gid_t gid = 0;
        pid_t pid = 0;
        std::vector<gid_t> groups;
        mgmt::Access access = mgmt::Access::kNone;
    };
    void accept_loop();
    void serve(int fd);
    bool handle_one(int fd, const Peer& peer);
    int read_exact(int fd, void* buf, size_t len, int first_timeout_ms);
    bool answer(int fd, mgmt::Kind kind, mgmt::Status status, const void* payload, uint32_t length);

    std::string path_;
    mgmt::AccessPolicy policy_;
    Hooks hooks_;
    ConfigRecord& record_;
    // Noted from every neighbor view read through the socket, and from a walk of the ports for
    // each age request.
    NeighborAges ages_;
    void note_neighbor(uint32_t code, int32_t result, const uint8_t* block);
    int listen_fd_ = -1;
    int stop_fd_ = -1;
    std::atomic<bool> running_{false};
    std::atomic<int> clients_{0};
    static constexpr size_t kStatusCount = 5;
    std::atomic<uint64_t> replies_[kStatusCount] = {};
    std::thread accept_thread_;
    struct ClientThread {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void reap(bool all);

    std::mutex mu_;
    std::list<std::unique_ptr<ClientThread>> client_threads_;
};

}  // namespace l2g
