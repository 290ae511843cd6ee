// What a refused request means in its context, for l2g-lldpctl and for the daemon's startup
// file alike: the port by its name, the VLAN it is not a member of, the network policy slot at
// which the agent stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cmdlang/cmdlang.h"

namespace l2g::cmdlang {

// Runs a read command on the agent and returns its result; on 0 `block` holds the answer.
using AskAgent = std::function<int32_t(uint32_t code, Block& block)>;

// The sentence for request `r` refused with `result` ("port ge3 is not a member of VLAN 20",
// "network policy slot 0 holds no policy (configure med policy 0 ... first)"), or "" when there
// is nothing to say beyond the status itself. `read` is asked only for the network policy slots.
std::string explain_refusal(const Request& r, int32_t result, const PortResolver& ports, const AskAgent& read);

}  // namespace l2g::cmdlang
