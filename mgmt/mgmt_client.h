// Client side of the management socket: connect, send one request, read its reply.
// Every failure comes back as a readable message; nothing here prints or exits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mgmt/mgmt_proto.h"

namespace l2g::mgmt {

using Block = std::array<uint8_t, kBlockSize>;

struct CommandResult {
    int32_t result = 0;     // the multiplexer's result
    bool has_block = false; // read commands: block holds what the agent returned
    Block block{};
};

struct ConfigCommand {
    uint32_t code = 0;
    Block block{};
};

class Client {
public:
    Client() = default;
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Connects to the daemon's socket. Returns false and sets error() when that fails.
    bool connect(const std::string& path = kDefaultSocketPath);
    void close();

    // Each returns false and sets error() when the request did not reach its target (no daemon,
    // refused, broken connection); a command that reached the agent returns true whatever its
    // result.
    bool command(uint32_t code, const Block& block, CommandResult& out, uint32_t family = kLldpFamily);
    bool config_record(std::vector<ConfigCommand>& out);
    bool poe_requests(std::vector<PoeRequest>& out);
    // The mismatches the daemon currently finds, ordered by port, kind and VLAN ID.
    bool mismatches(std::vector<MismatchRecord>& out);
    bool neighbor_ages(std::vector<NeighborAge>& out);
    // Reads the system information overrides, after applying `change` when it is not null (the
    // change's own result is out.result).
    bool system_info(const SystemInfoChange* change, SystemInfo& out);
    bool update(const UpdateRequest& ports);
    // The neighbor views of the ports that have a neighbor, ordered by port; `head` tells when
    // the view of a port could not be read (then `out` is empty).
    bool neighbors(std::vector<NeighborRecord>& out, NeighborsHead& head);
    // The port names by logical port.
    bool port_names(std::vector<std::string>& out);
    // The kernel's receive drops: one record of all ports together (port kRxDropsAllPorts).
    bool rx_drops(std::vector<RxDrop>& out);

    const std::string& error() const { return error_; }
    // The reply status of the last request that got a reply.
    Status last_status() const { return last_status_; }

    // Receive timeout for replies, in milliseconds (default 10 s).
    void set_timeout_ms(int ms) { timeout_ms_ = ms; }

private:
    bool transact(Kind kind, const void* payload, uint32_t length, std::vector<uint8_t>& reply);
    bool fail(std::string message);

    int fd_ = -1;
    int timeout_ms_ = 10000;
    std::string path_;
    std::string error_;
    Status last_status_ = Status::kOk;
};

const char* status_text(Status s);

}  // namespace l2g::mgmt
