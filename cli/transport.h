// How l2g-lldpctl reaches the agent: one command at a time, plus the daemon's record of the
// write commands it has applied. The socket implementation talks to l2g-lldpd; tests put the
// multiplexer itself behind this interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cmdlang/cmdlang.h"

namespace l2g::ctl {

using cmdlang::Block;
using cmdlang::Request;

class Transport {
public:
    virtual ~Transport() = default;
    // Sends one command. False, with error(), when it did not reach the agent; true whatever
    // the command's result otherwise. For read commands `out` is the block the agent returned;
    // for write commands it is left as it was.
    virtual bool command(uint32_t code, const Block& in, int32_t& result, Block& out) = 0;
    // The write commands applied so far, oldest first. False, with error(), when unavailable.
    virtual bool config_record(std::vector<Request>& out) = 0;
    virtual std::string error() const = 0;
};

// The daemon's management socket. Connects on first use.
std::unique_ptr<Transport> make_socket_transport(const std::string& path);

}  // namespace l2g::ctl
