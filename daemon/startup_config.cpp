#include "daemon/startup_config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace l2g {

namespace {

std::vector<std::string> split_words(const std::string& line)
{
    std::vector<std::string> w;
    std::istringstream in(line);
    std::string s;
    while (in >> s)
        w.push_back(s);
    return w;
}

bool parse_number(const std::string& s, uint64_t max, uint64_t& out)
{
    if (s.empty() || s[0] == '-' || s[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s.c_str(), &end, s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? 16 : 10);
    if (errno != 0 || end == s.c_str() || *end != '\0' || v > max)
        return false;
    out = v;
    return true;
}

// raw CODE [--u8 OFF=V] [--u16 OFF=V] [--u32 OFF=V] [--hex OFF=HEX] [--str OFF=TEXT]
bool parse_raw(const std::vector<std::string>& w, std::vector<mgmt::ConfigCommand>& out, std::string& err)
{
    mgmt::ConfigCommand c;
    uint64_t code = 0;
    if (w.size() < 2 || !parse_number(w[1], 0xFFFFFFFFu, code)) {
        err = "raw: a command code is needed (decimal or 0x-prefixed hex)";
        return false;
    }
    c.code = static_cast<uint32_t>(code);
    for (size_t i = 2; i < w.size(); i += 2) {
        const std::string& opt = w[i];
        if (i + 1 >= w.size()) {
            err = "raw: " + opt + " needs OFF=VALUE";
            return false;
        }
        const std::string& arg = w[i + 1];
        size_t eq = arg.find('=');
        uint64_t off = 0;
        if (eq == std::string::npos || !parse_number(arg.substr(0, eq), mgmt::kBlockSize - 1, off)) {
            err = "raw: " + opt + " " + arg + ": OFF=VALUE with OFF below 3844 is needed";
            return false;
        }
        std::string val = arg.substr(eq + 1);
        size_t width = opt == "--u8" ? 1 : opt == "--u16" ? 2 : opt == "--u32" ? 4 : 0;
        if (width > 0) {
            uint64_t v = 0;
            if (!parse_number(val, width == 4 ? 0xFFFFFFFFu : (1ull << (8 * width)) - 1, v)) {
                err = "raw: " + opt + " " + arg + ": value out of range";
                return false;
            }
            if (off + width > mgmt::kBlockSize) {
                err = "raw: " + opt + " " + arg + ": past the end of the block";
                return false;
            }
            if (width == 1) {
                c.block[off] = static_cast<uint8_t>(v);
            } else if (width == 2) {
                uint16_t x = static_cast<uint16_t>(v);
                std::memcpy(&c.block[off], &x, 2);
            } else {
                uint32_t x = static_cast<uint32_t>(v);
                std::memcpy(&c.block[off], &x, 4);
            }
        } else if (opt == "--hex") {
            if (val.size() % 2 != 0 || off + val.size() / 2 > mgmt::kBlockSize) {
                err = "raw: --hex " + arg + ": an even number of hex digits within the block is needed";
                return false;
            }
            for (size_t k = 0; k < val.size(); k += 2) {
                uint64_t b = 0;
                if (!parse_number("0x" + val.substr(k, 2), 0xFF, b)) {
                    err = "raw: --hex " + arg + ": not hex";
                    return false;
                }
                c.block[off + k / 2] = static_cast<uint8_t>(b);
            }
        } else if (opt == "--str") {
            if (off + val.size() + 1 > mgmt::kBlockSize) {
                err = "raw: --str " + arg + ": past the end of the block";
                return false;
            }
            std::memcpy(&c.block[off], val.data(), val.size());
            c.block[off + val.size()] = 0;
        } else {
            err = "raw: unknown option " + opt;
            return false;
        }
    }
    out.push_back(c);
    return true;
}

}  // namespace

bool parse_command_line(const std::string& line, uint32_t, std::vector<mgmt::ConfigCommand>& out, std::string& err)
{
    out.clear();
    std::vector<std::string> w = split_words(line);
    if (w.empty() || w[0][0] == '#')
        return true;
    if (w[0] == "raw")
        return parse_raw(w, out, err);
    err = "unknown command \"" + w[0] + "\"";
    return false;
}

bool parse_startup_text(const std::string& text, const std::string& path, uint32_t ports,
                        std::vector<StartupRequest>& out, std::string& err)
{
    out.clear();
    std::istringstream in(text);
    std::string line;
    uint32_t n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<mgmt::ConfigCommand> reqs;
        std::string why;
        if (!parse_command_line(line, ports, reqs, why)) {
            err = path + ":" + std::to_string(n) + ": " + why;
            return false;
        }
        for (const auto& r : reqs)
            out.push_back({n, r.code, r.block});
    }
    return true;
}

bool load_startup_file(const std::string& path, uint32_t ports, std::vector<StartupRequest>& out, std::string& err)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": cannot be read";
        return false;
    }
    constexpr std::streamsize kMax = 4 << 20;
    std::string text(static_cast<size_t>(kMax) + 1, '\0');
    in.read(text.data(), kMax + 1);
    if (in.gcount() > kMax) {
        err = path + ": larger than 4 MiB";
        return false;
    }
    text.resize(static_cast<size_t>(in.gcount()));
    return parse_startup_text(text, path, ports, out, err);
}

std::string default_startup_text(uint32_t nontrunk_ports)
{
    std::ostringstream o;
    o << "# built-in startup configuration\n";
    for (uint32_t p = 0; p < nontrunk_ports; ++p) {
        o << "raw 0x5002 --u8 0=3 --u32 4=" << p << "\n";                   // transmit and receive
        o << "raw 0x5008 --u32 0=" << p << " --hex 4=0101010101010101\n";   // every basic and 802.3/802.1 TLV
        o << "raw 0x5009 --u32 0=" << p << " --u32 4=1\n";                 // PVID TLV
    }
    o << "raw 0x5001 --u32 0=1\n";                                          // the agent on
    return o.str();
}

}  // namespace l2g
