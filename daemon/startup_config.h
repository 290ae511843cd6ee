// The startup configuration: l2g-lldpctl command lines, one a line, '#' starting a comment line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mgmt/mgmt_client.h"

namespace l2g {

struct StartupRequest {
    uint32_t line = 0;
    uint32_t code = 0;
    mgmt::Block block{};
};

// Parses a whole file's text with the command language of l2g-lldpctl; `port_names` are the
// user-facing names of the logical ports, index = port. Errors read "PATH:LINE: message".
bool parse_startup_text(const std::string& text, const std::string& path, const std::vector<std::string>& port_names,
                        std::vector<StartupRequest>& out, std::string& err);
bool load_startup_file(const std::string& path, const std::vector<std::string>& port_names,
                       std::vector<StartupRequest>& out, std::string& err);

// The configuration used without --config: the agent on, and every non-trunk port sending and
// receiving with the basic TLVs, MAC/PHY, link aggregation, maximum frame size and PVID.
std::string default_startup_text();

}  // namespace l2g
