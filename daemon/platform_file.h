// The platform file: a TOML description of what the host cannot tell about the switch (VLANs,
// PVIDs, voice VLAN, power, mirrors, location) and of values that override what it tells.
#pragma once

#include <string>

#include "platform/linux/linux_config.h"

namespace l2g {

// Parses `text` as if read from `path`. On error returns false and sets `err` to
// "PATH:LINE: key KEY: what is wrong".
bool parse_platform_text(const std::string& text, const std::string& path, LinuxPlatformConfig& out, std::string& err);
bool load_platform_file(const std::string& path, LinuxPlatformConfig& out, std::string& err);

// "aa:bb:cc:dd:ee:ff" (also with '-') to an address.
bool parse_mac(const std::string& s, MacAddr& out);

}  // namespace l2g
