// Fuzz target of the command language: any octets as a startup file. Whatever parses must word
// back (format_request) to a line that parses to the same octets the agent reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cmdlang/cmdlang.h"

using namespace l2g::cmdlang;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const PortTable ports([] {
        std::vector<std::string> names;
        for (int k = 1; k <= 20; ++k)
            names.push_back("ge" + std::to_string(k));
        for (int k = 1; k <= 8; ++k)
            names.push_back("lag" + std::to_string(k));
        return names;
    }());
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<FileRequest> out;
    std::string err;
    if (!parse_text(text, "fuzz", ports, out, err)) {
        if (err.rfind("fuzz:", 0) != 0 || !out.empty())
            std::abort();
        return 0;
    }
    for (const auto& f : out) {
        const std::string line = format_request(f.request, ports);
        ParseResult back;
        ParseError e;
        if (!parse_line(line, ports, back, e) || back.requests.size() != 1 || back.requests[0].code != f.request.code)
            std::abort();
    }
    return 0;
}
