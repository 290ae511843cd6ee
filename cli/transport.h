// How l2g-lldpctl reaches the agent: one command at a time, plus the daemon's record of the
// write commands it has applied. The socket implementation talks to l2g-lldpd; tests put the
// multiplexer itself behind this interface.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cmdlang/cmdlang.h"
#include "mgmt/mgmt_proto.h"

namespace l2g::ctl {

using cmdlang::Block;
using cmdlang::Request;

// One finding of the daemon's mismatch report (its record, with the kind's names).
struct MismatchRow {
    uint32_t port = 0;        // logical port
    uint16_t kind = 0;        // the daemon's kind number
    std::string kind_label;   // "native_vlan"
    std::string kind_text;    // "native VLAN"
    uint64_t since = 0;       // first found, seconds since the epoch
    uint32_t vlan_id = 0;     // VLAN names: the VLAN; else 0
    std::string port_name;
    std::string local;        // what the port has
    std::string neighbor;     // what the neighbor advertises
};

class Transport {
public:
    virtual ~Transport() = default;
    // Sends one command. False, with error(), when it did not reach the agent; true whatever
    // the command's result otherwise. For read commands `out` is the block the agent returned;
    // for write commands it is left as it was.
    virtual bool command(uint32_t code, const Block& in, int32_t& result, Block& out) = 0;
    // The write commands applied so far, oldest first. False, with error(), when unavailable.
    virtual bool config_record(std::vector<Request>& out) = 0;
    // What the ports' neighbors advertise that differs from the ports, as the daemon last found
    // it, ordered by port, kind and VLAN ID. False, with error(), when unavailable.
    virtual bool mismatches(std::vector<MismatchRow>& out)
    {
        out.clear();
        return false;
    }
    // Seconds since each port's neighbor was first seen, by logical port, as the daemon keeps
    // them. False, with error(), when unavailable.
    virtual bool neighbor_ages(std::map<uint32_t, uint32_t>& out)
    {
        out.clear();
        return false;
    }
    // Bulk reads, each one request where the transport has them. False when it has not, or when
    // the answer does not stand for what the commands would return (a view the agent refused):
    // the caller then sends the commands one by one, which also reports any failure.
    // The neighbor views of every port that has a neighbor, ordered by port.
    virtual bool neighbors(std::vector<mgmt::NeighborRecord>& out)
    {
        (void)out;
        return false;
    }
    // The names of all ports, by logical port.
    virtual bool port_names(std::vector<std::string>& out)
    {
        (void)out;
        return false;
    }
    // Received frames the kernel dropped before the daemon read them, all ports together (the
    // daemon reads every port through one socket, and the kernel counts per socket). False,
    // with error(), when unavailable.
    virtual bool rx_drops(uint64_t& total)
    {
        total = 0;
        return false;
    }
    // Sends an LLDPDU now on the logical ports given, as a configuration change does; none
    // means every non-trunk port. Ports that do not transmit and trunk slots are passed over.
    // False, with error(), when it did not reach the daemon.
    virtual bool update(const std::vector<uint32_t>& ports)
    {
        (void)ports;
        return false;
    }
    // The system information overrides (`configure system`), after applying `change` when it
    // is not null. False, with error(), when it did not reach the daemon.
    virtual bool system_info(const mgmt::SystemInfoChange* change, mgmt::SystemInfo& out)
    {
        (void)change;
        out = mgmt::SystemInfo{};
        return false;
    }
    virtual std::string error() const = 0;
};

// The daemon's management socket. Connects on first use.
std::unique_ptr<Transport> make_socket_transport(const std::string& path);

}  // namespace l2g::ctl
