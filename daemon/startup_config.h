// The startup configuration: l2g-lldpctl command lines, one a line, '#' starting a comment line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "daemon/mgmt_client.h"

namespace l2g {

struct StartupRequest {
    uint32_t line = 0;
    uint32_t code = 0;
    mgmt::Block block{};
};

// Turns one command line into the multiplexer requests it stands for (none for a blank or
// comment line). `ports` is the number of logical ports. False with a message for a bad line.
bool parse_command_line(const std::string& line, uint32_t ports, std::vector<mgmt::ConfigCommand>& out,
                        std::string& err);

// Parses a whole file's text; errors read "PATH:LINE: message".
bool parse_startup_text(const std::string& text, const std::string& path, uint32_t ports,
                        std::vector<StartupRequest>& out, std::string& err);
bool load_startup_file(const std::string& path, uint32_t ports, std::vector<StartupRequest>& out, std::string& err);

// The configuration used without --config: the agent on, and every non-trunk port sending and
// receiving with the basic TLVs, MAC/PHY, link aggregation, maximum frame size and PVID.
std::string default_startup_text(uint32_t nontrunk_ports);

}  // namespace l2g
