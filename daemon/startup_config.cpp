#include "daemon/startup_config.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "cmdlang/cmdlang.h"
#include "cmdlang/cmdlang_explain.h"
#include "ski/ski_lldp.h"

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
        if (r.request.kind == cmdlang::RequestKind::kSystem) {
            mgmt::SystemInfoChange c{};
            c.field = static_cast<uint32_t>(r.request.field);
            c.set = r.request.set ? 1 : 0;
            std::snprintf(c.text, sizeof c.text, "%s", r.request.text.c_str());
            s.system = c;
        }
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

bool apply_startup(const std::vector<StartupRequest>& reqs, const std::string& path,
                   const std::vector<std::string>& port_names, const RunCommand& run, ConfigRecord& record,
                   bool& enable_after, std::string& err, const SystemChange& system)
{
    enable_after = false;
    for (const auto& r : reqs) {
        if (r.system) {
            const char* name = cmdlang::system_field_name(static_cast<cmdlang::SystemField>(r.system->field));
            const std::string where = path + ":" + std::to_string(r.line) + ": configure system " + name + ": ";
            if (!system) {
                enable_after = false;
                err = where + "found no handler of the system information";
                return false;
            }
            const mgmt::SystemInfo info = system(*r.system);
            if (info.result != 0) {
                enable_after = false;
                err = where + "refused with result " + std::to_string(info.result) +
                      ": a text the TLV cannot carry or an address that is not IPv4";
                return false;
            }
            continue;
        }
        mgmt::Block block = r.block;
        uint32_t on = 0;
        std::memcpy(&on, block.data(), sizeof on);
        const bool hold = r.code == SKI_LLDP_ENABLE_SET && on == 1;
        if (hold) {
            const uint32_t off = 0;
            std::memcpy(block.data(), &off, sizeof off);
        }
        bool found = false;
        const int32_t result = run(r.code, block.data(), found);
        if (!found || result != 0) {
            enable_after = false;
            char code[16];
            std::snprintf(code, sizeof code, "0x%04X", r.code);
            const ski_lldp_cmd_info_t* c = ski_lldp_cmd_find(r.code);
            err = path + ":" + std::to_string(r.line) + ": " + (c ? c->name : "unknown") + " (" + code + ") ";
            if (!found) {
                err += "found no handler of the LLDP commands";
                return false;
            }
            err += "failed with result " + std::to_string(result);
            cmdlang::Request req;
            req.code = r.code;
            std::memcpy(req.block.data(), r.block.data(), mgmt::kBlockSize);
            cmdlang::PortTable ports(port_names);
            std::string why = cmdlang::explain_refusal(req, result, ports, [&](uint32_t code2, cmdlang::Block& b) {
                bool f = false;
                return run(code2, b.data(), f);
            });
            if (!why.empty())
                err += ": " + why;
            return false;
        }
        if (r.code == SKI_LLDP_ENABLE_SET)
            enable_after = hold;
        if (!mgmt::is_read_code(r.code))
            record.note(r.code, r.block.data());
    }
    return true;
}

std::string default_startup_text()
{
    return "# built-in startup configuration\n"
           "configure port all mode rxtx tlvs all pvid-tlv on\n"
           "configure lldp on\n";
}

}  // namespace l2g
