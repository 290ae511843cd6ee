// get: the read commands by name.
#include "cmdlang/cmdlang.h"

#include <algorithm>

#include "cmdlang/cmdlang_internal.h"

namespace l2g::cmdlang {

using namespace detail;

namespace {

constexpr ReadTarget target_of(const ski_lldp_cmd_t& c)
{
    return c.target == SKI_LLDP_TARGET_AGENT ? ReadTarget::kAgent
           : c.target == SKI_LLDP_TARGET_SLOT ? ReadTarget::kSlot
                                              : ReadTarget::kPort;
}

// get names a row by its one word; the language reads no string indices.
constexpr bool read_row_ok(const ski_lldp_cmd_t& c)
{
    for (const char* w = c.cli_word; *w; ++w)
        if (*w == '|')
            return false;
    return ski_lldp_str_eq(c.cli_group, "get") && c.target != SKI_LLDP_TARGET_INDEX;
}

constexpr std::array<ReadCommand, kReadCommandNum> read_rows()
{
    std::array<ReadCommand, kReadCommandNum> v{};
    size_t n = 0;
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table)
        if (c.dir == SKI_LLDP_DIR_READ)
            v[n++] = ReadCommand{c.cli_word, c.code, target_of(c), &c};
    return v;
}

constexpr bool read_rows_ok()
{
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table)
        if (c.dir == SKI_LLDP_DIR_READ && !read_row_ok(c))
            return false;
    return true;
}
static_assert(read_rows_ok(), "a read row is not in the get group or has alternative words");

}  // namespace

constinit const std::array<ReadCommand, kReadCommandNum> kReadCommands = read_rows();

const ReadCommand* read_command(std::string_view name)
{
    for (const auto& c : kReadCommands)
        if (name == c.name)
            return &c;
    const std::string n(name);
    const ski_lldp_cmd_t* row = ski_lldp_cmd_find_name(n.c_str());
    for (const auto& c : kReadCommands)
        if (c.row == row)
            return &c;
    return nullptr;
}

bool parse_get(const std::vector<std::string>& words, const PortResolver& ports, std::vector<Request>& out,
               ParseError& err)
{
    out.clear();
    err = ParseError{};
    auto fail = [&](const std::string& word, const std::string& why) {
        err.word = word;
        err.message = word.empty() ? why : "\"" + word + "\": " + why;
        err.usage = help_text({"get"});
        return false;
    };
    if (words.size() < 2)
        return fail("", "get: what to read is missing");
    const ReadCommand* c = read_command(words[1]);
    if (!c)
        return fail(words[1], "not a read command (get --help lists them)");
    const std::string head = "get " + words[1];
    if (c->target == ReadTarget::kAgent) {
        if (words.size() > 2)
            return fail(words[2], head + " takes nothing more");
        out.push_back(make(c->code));
        return true;
    }
    const bool slots = c->target == ReadTarget::kSlot;
    if (words.size() < 3)
        return fail("", head + ": the " + (slots ? "slots are" : "ports are") + " missing");
    std::vector<uint32_t> all;
    for (size_t k = 2; k < words.size(); ++k) {
        if (slots) {
            if (words[k] == "all") {
                for (uint32_t v = 0; v < LLDP_MED_POLICY_NUM; ++v)
                    all.push_back(v);
            } else if (!parse_number_list(words[k], 0, LLDP_MED_POLICY_NUM - 1, all)) {
                return fail(words[k], "not a list of slots from 0 to 31");
            }
            continue;
        }
        std::vector<uint32_t> one;
        if (!parse_ports(words[k], ports, one, err)) {
            err.usage = help_text({"get"});
            return false;
        }
        all.insert(all.end(), one.begin(), one.end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    // The neighbor views read a neighbor index too (octet 4): a port owns index 0 only.
    for (uint32_t v : all) {
        Request r = make(c->code);
        put_u32(r.block, c->row->target_off, v);
        out.push_back(r);
    }
    return true;
}

}  // namespace l2g::cmdlang
