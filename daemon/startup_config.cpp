#include "daemon/startup_config.h"

#include <cstring>
#include <fstream>

#include "cmdlang/cmdlang.h"

namespace l2g {

bool parse_startup_text(const std::string& text, const std::string& path, const std::vector<std::string>& port_names,
                        std::vector<StartupRequest>& out, std::string& err)
{
    static_assert(sizeof(cmdlang::Block) == sizeof(mgmt::Block));
    out.clear();
    cmdlang::PortTable ports(port_names);
    std::vector<cmdlang::FileRequest> reqs;
    if (!cmdlang::parse_text(text, path, ports, reqs, err))
        return false;
    for (const auto& r : reqs) {
        StartupRequest s;
        s.line = r.line;
        s.code = r.request.code;
        std::memcpy(s.block.data(), r.request.block.data(), mgmt::kBlockSize);
        out.push_back(s);
    }
    return true;
}

bool load_startup_file(const std::string& path, const std::vector<std::string>& port_names,
                       std::vector<StartupRequest>& out, std::string& err)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": cannot be read";
        return false;
    }
    // A startup file is a few hundred lines; anything past 4 MiB is not one.
    constexpr std::streamsize kMax = 4 << 20;
    std::string text(static_cast<size_t>(kMax) + 1, '\0');
    in.read(text.data(), kMax + 1);
    if (in.gcount() > kMax) {
        err = path + ": larger than 4 MiB";
        return false;
    }
    text.resize(static_cast<size_t>(in.gcount()));
    return parse_startup_text(text, path, port_names, out, err);
}

std::string default_startup_text()
{
    return "# built-in startup configuration\n"
           "configure port all mode rxtx tlvs all pvid-tlv on\n"
           "configure lldp on\n";
}

}  // namespace l2g
