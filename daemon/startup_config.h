// The startup configuration: l2g-lldpctl command lines, one a line, '#' starting a comment line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daemon/config_record.h"
#include "mgmt/mgmt_client.h"

namespace l2g {

struct StartupRequest {
    uint32_t line = 0;
    uint32_t code = 0;
    mgmt::Block block{};
    // A `configure system` line: a change of the system information, not a command.
    std::optional<mgmt::SystemInfoChange> system;
};

// Parses a whole file's text with the command language of l2g-lldpctl; `port_names` are the
// user-facing names of the logical ports, index = port. Errors read "PATH:LINE: message".
bool parse_startup_text(const std::string& text, const std::string& path, const std::vector<std::string>& port_names,
                        std::vector<StartupRequest>& out, std::string& err);
bool load_startup_file(const std::string& path, const std::vector<std::string>& port_names,
                       std::vector<StartupRequest>& out, std::string& err);

// Runs one command of the LLDP family on a 3844-octet block; `found` false without a handler.
using RunCommand = std::function<int32_t(uint32_t code, uint8_t* block, bool& found)>;

// Applies the startup requests in order with the agent held off: a line that switches the agent
// on runs as one that switches it off (its value checked all the same), and `enable_after` tells
// whether the agent is to be switched on once the backend receives. So a refused line stops the
// start before a frame is sent or forwarded, whatever it follows. Every write that succeeded is
// noted in `record` as written. False at the first refusal, with `err` reading
// "PATH:LINE: NAME (0xCODE) failed with result N: why" (the why as l2g-lldpctl gives it).
// `configure system` lines go to `system`, as the management socket's requests do; a refusal
// reads "PATH:LINE: configure system FIELD: why".
using SystemChange = std::function<mgmt::SystemInfo(const mgmt::SystemInfoChange& change)>;
bool apply_startup(const std::vector<StartupRequest>& reqs, const std::string& path,
                   const std::vector<std::string>& port_names, const RunCommand& run, ConfigRecord& record,
                   bool& enable_after, std::string& err, const SystemChange& system = nullptr);

// The configuration used without --config: the agent on, and every non-trunk port sending and
// receiving with the basic TLVs, MAC/PHY, link aggregation, maximum frame size and PVID.
std::string default_startup_text();

}  // namespace l2g
