// get: the read commands by name.
#include "cmdlang/cmdlang.h"

#include <algorithm>

#include "cmdlang/cmdlang_internal.h"

namespace l2g::cmdlang {

using namespace detail;

const std::array<ReadCommand, 22> kReadCommands = {{
    {"enable", SKI_LLDP_ENABLE_GET, ReadTarget::kAgent},
    {"port-mode", SKI_LLDP_PORT_GET, ReadTarget::kPort},
    {"local", SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, ReadTarget::kPort},
    {"med-local", SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET, ReadTarget::kPort},
    {"neighbor", SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, ReadTarget::kPort},
    {"med-neighbor", SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, ReadTarget::kPort},
    {"overload", SKI_LLDP_PORT_TLV_OVERLOAD_GET, ReadTarget::kPort},
    {"statistics", SKI_LLDP_STATISTIC_GET, ReadTarget::kAgent},
    {"port-entry", SKI_LLDP_PORT_ENTRY_GET, ReadTarget::kPort},
    {"disable-action", SKI_LLDP_DISABLE_ACTION_GET, ReadTarget::kAgent},
    {"tlv-select", SKI_LLDP_PORT_TLV_SEL_GET, ReadTarget::kPort},
    {"pvid-tlv", SKI_LLDP_PORT_TLV_PVID_ENABLE_GET, ReadTarget::kPort},
    {"vlan-mask", SKI_LLDP_PORT_TLV_VLANMASK_GET, ReadTarget::kPort},
    {"tx-delay", SKI_LLDP_TX_DELAY_GET, ReadTarget::kAgent},
    {"fast-start-count", SKI_LLDP_MED_FAST_REPEAT_COUNT_GET, ReadTarget::kAgent},
    {"med-policy", SKI_LLDP_MED_NETWORK_POLICY_GET, ReadTarget::kSlot},
    {"auto-voice-policy", SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET, ReadTarget::kAgent},
    {"med-tlv-select", SKI_LLDP_PORT_MED_TLV_SEL_GET, ReadTarget::kPort},
    {"med-enable", SKI_LLDP_PORT_MED_ENABLE_GET, ReadTarget::kPort},
    {"med-policy-bind", SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET, ReadTarget::kPort},
    {"med-location", SKI_LLDP_PORT_MED_LOCATION_GET, ReadTarget::kPort},
    {"change-time", SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, ReadTarget::kAgent},
}};

namespace {

// One row per read code, in the multiplexer's order.
constexpr bool read_rows_ok()
{
    size_t reads = 0;
    for (const auto& c : kSkiLldpCommands) {
        if (c.dir != SKI_LLDP_DIR_READ)
            continue;
        if (reads >= 22 || c.code != SKI_LLDP_ENABLE_GET + reads)
            return false;
        ++reads;
    }
    return reads == 22;
}
static_assert(read_rows_ok());

}  // namespace

const ReadCommand* read_command(std::string_view name)
{
    for (const auto& c : kReadCommands)
        if (name == c.name)
            return &c;
    const std::string n(name);
    if (const ski_lldp_cmd_info_t* row = ski_lldp_cmd_find_name(n.c_str()); row && row->dir == SKI_LLDP_DIR_READ)
        return &kReadCommands[row->code - SKI_LLDP_ENABLE_GET];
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
    // Port mode reads the port at 4, after the mode octet; the others at 0. The neighbor views
    // read a slot index at 4 too: a port owns slot 0 only.
    const uint32_t off = slots ? SKI_LLDP_OFF_INDEX : c->code == SKI_LLDP_PORT_GET ? SKI_LLDP_OFF_MODE_PORT : SKI_LLDP_OFF_PORT;
    for (uint32_t v : all) {
        Request r = make(c->code);
        put_u32(r.block, off, v);
        out.push_back(r);
    }
    return true;
}

}  // namespace l2g::cmdlang
