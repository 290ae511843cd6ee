#include "cli/ctl.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <sstream>

#include "cli/ctl_internal.h"
#include "cli/render_text.h"
#include "cli/status.h"
#include "cmdlang/cmdlang_explain.h"
#include "mgmt/mgmt_proto.h"

namespace l2g::ctl {

namespace {

constexpr uint32_t kMaxPorts = LLDP_PORT_SLOTS;

}  // namespace

// ------------------------------------------------------------------------------------------
// Plumbing
// ------------------------------------------------------------------------------------------
int32_t Ctl::call(uint32_t code, Block& block)
{
    int32_t result = 0;
    Block out = block;
    if (!t_.command(code, block, result, out)) {
        err_ << "l2g-lldpctl: " << t_.error() << "\n";
        throw Failure{};
    }
    block = out;
    return result;
}

const cmdlang::PortResolver& Ctl::ports()
{
    if (have_ports_)
        return ports_;
    // The platform's name table where the transport reads it in one request; otherwise the local
    // view names every port, and the first port it refuses is the end of the table.
    std::vector<std::string> names;
    if (t_.port_names(names)) {
        if (names.size() > kMaxPorts)
            names.resize(kMaxPorts);
        ports_ = cmdlang::PortTable(std::move(names));
        have_ports_ = true;
        return ports_;
    }
    names.clear();
    for (uint32_t p = 0; p < kMaxPorts; ++p) {
        Block b = port_block(p);
        if (call(SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, b) != 0)
            break;
        auto d = record_at<display_entry_t>(b, SKI_LLDP_OFF_LOCAL_VIEW);
        names.push_back(field_text(d.port_id_str));
    }
    ports_ = cmdlang::PortTable(std::move(names));
    have_ports_ = true;
    return ports_;
}

std::string Ctl::key_of(const Json& obj, uint32_t p)
{
    // Two ports of one name would share a key and one would vanish from the document.
    std::string k = port_name(p);
    if (obj.contains(k))
        k += " (port " + std::to_string(p) + ")";
    return k;
}

void Ctl::emit(const Json& doc, const std::function<void()>& text)
{
    switch (format_) {
    case Format::kJson:
        write_json(out_, doc);
        break;
    case Format::kKeyValue:
        write_keyvalue(out_, doc);
        break;
    case Format::kText: {
        const Table::CutCells cut(terminal);
        text();
        break;
    }
    }
}

int Ctl::usage(const cmdlang::ParseError& e)
{
    err_ << "l2g-lldpctl: " << e.message << "\n";
    if (!e.usage.empty())
        err_ << e.usage;
    return kExitUsage;
}

std::string Ctl::failure_sentence(const cmdlang::Request& r, int32_t result)
{
    std::string s = cmdlang::explain_refusal(r, result, ports(), [&](uint32_t code, Block& b) { return call(code, b); });
    return s.empty() ? status_sentence(result) : s;
}

void Ctl::report_failure(const cmdlang::Request& r, int32_t result)
{
    std::string sentence;
    try {
        sentence = failure_sentence(r, result);
    } catch (const Failure&) {
        sentence = status_sentence(result);
    }
    err_ << "error " << result << " (" << status_name(result) << "): " << sentence << "\n";
}

// ------------------------------------------------------------------------------------------
// Commands
// ------------------------------------------------------------------------------------------
int Ctl::run(const std::vector<std::string>& given)
{
    try {
        if (given.empty()) {
            err_ << cmdlang::overview();
            return kExitUsage;
        }
        std::vector<std::string> words = given;
        cmdlang::ParseError e;
        if (!cmdlang::expand_keywords(words, e))
            return usage(e);
        const bool help = std::any_of(words.begin(), words.end(), [](const std::string& w) { return w == "--help" || w == "-h"; }) ||
                          words[0] == "help";
        if (help) {
            std::vector<std::string> rest;
            for (size_t k = 0; k < words.size(); ++k)
                if (words[k] != "--help" && words[k] != "-h" && !(k == 0 && words[k] == "help"))
                    rest.push_back(words[k]);
            out_ << cmdlang::help_text(rest);
            return kExitOk;
        }
        if (words[0] == "raw")
            return raw(words);
        if (words[0] == "show")
            return show(words);
        if (words[0] == "watch")
            return watch(words);
        if (words[0] == "get")
            return get(words);
        if (words[0] == "update")
            return update(words);
        return write_commands(words);
    } catch (const Failure&) {
        return kExitNoDaemon;
    }
}

int Ctl::run_file(std::istream& in, const std::string& path)
{
    std::string line;
    for (uint32_t n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> words;
        cmdlang::ParseError e;
        std::ostringstream err;
        int rc = kExitOk;
        if (!cmdlang::split_line(line, words, e)) {
            err << "l2g-lldpctl: " << e.message << "\n";
            rc = kExitUsage;
        } else if (words.empty()) {
            continue;
        } else {
            // Each line as if typed, the port table loaded once for all of them.
            Ctl one(t_, format_, out_, err);
            one.terminal = terminal;
            one.have_ports_ = have_ports_;
            one.ports_ = ports_;
            rc = one.run(words);
            have_ports_ = one.have_ports_;
            ports_ = one.ports_;
        }
        if (rc == kExitOk) {
            err_ << err.str();   // warnings
            continue;
        }
        std::string text = err.str();
        const std::string own = "l2g-lldpctl: ";
        if (text.compare(0, own.size(), own) == 0)
            text.erase(0, own.size());
        err_ << path << ":" << n << ": " << text;
        return rc;
    }
    return kExitOk;
}

int Ctl::update(const std::vector<std::string>& words)
{
    std::vector<uint32_t> list;
    cmdlang::ParseError e;
    for (size_t k = 1; k < words.size(); ++k) {
        std::vector<uint32_t> one;
        if (!cmdlang::parse_ports(words[k], ports(), one, e)) {
            e.usage = cmdlang::help_text({"update"});
            return usage(e);
        }
        list.insert(list.end(), one.begin(), one.end());
    }
    // None given: every non-trunk port, which the daemon takes an empty list to mean.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    if (!t_.update(list)) {
        err_ << "l2g-lldpctl: " << t_.error() << "\n";
        return kExitNoDaemon;
    }
    return kExitOk;
}

int Ctl::raw(const std::vector<std::string>& words)
{
    cmdlang::PortTable none;
    cmdlang::ParseResult r;
    cmdlang::ParseError e;
    if (!cmdlang::parse_words(words, none, r, e))
        return usage(e);
    const cmdlang::Request& q = r.requests.at(0);
    Block b = q.block;
    const int32_t result = call(q.code, b);
    out_ << "result " << result << "\n";
    if (mgmt::is_read_code(q.code))
        out_ << "block " << hex_text(b.data(), b.size()) << "\n";
    return kExitOk;
}

int Ctl::write_commands(const std::vector<std::string>& words)
{
    cmdlang::ParseResult r;
    cmdlang::ParseError e;
    // Only lines that name ports need the port table; the rest work on any agent.
    cmdlang::PortTable none;
    const bool needs_ports = words.size() >= 2 && ((words[0] == "configure" && (words[1] == "port" || words[1] == "ports")) ||
                                                   (words[0] == "clear" && words[1] == "neighbors"));
    if (!cmdlang::parse_words(words, needs_ports ? ports() : none, r, e))
        return usage(e);
    for (const auto& q : r.requests) {
        if (q.kind == cmdlang::RequestKind::kSystem) {
            mgmt::SystemInfoChange change{};
            change.field = static_cast<uint32_t>(q.field);
            change.set = q.set ? 1 : 0;
            std::snprintf(change.text, sizeof change.text, "%s", q.text.c_str());
            mgmt::SystemInfo info{};
            if (!t_.system_info(&change, info)) {
                err_ << "l2g-lldpctl: " << t_.error() << "\n";
                return kExitNoDaemon;
            }
            if (info.result != 0) {
                err_ << "error " << info.result << " (" << status_name(info.result) << "): the daemon refused system "
                     << cmdlang::system_field_name(q.field) << " \"" << q.text << "\"\n";
                return kExitFailed;
            }
            continue;
        }
        Block b = q.block;
        const int32_t result = call(q.code, b);
        if (result != 0) {
            report_failure(q, result);
            return kExitFailed;
        }
    }
    warn_timers(r.requests);
    return kExitOk;
}

void Ctl::warn_timers(const std::vector<cmdlang::Request>& applied)
{
    const bool timers = std::any_of(applied.begin(), applied.end(), [](const cmdlang::Request& q) {
        return q.code == SKI_LLDP_TX_INTERVAL_SET || q.code == SKI_LLDP_HOLDTIME_SET || q.code == SKI_LLDP_TX_DELAY_SET;
    });
    if (!timers)
        return;
    // The agent cannot report its interval and hold multiplier: the daemon's record of applied
    // commands can, and else this line does. The start values stand for what neither set.
    uint32_t interval = 30, hold = 4;
    std::vector<cmdlang::Request> record;
    const std::vector<cmdlang::Request>& seen = t_.config_record(record) ? record : applied;
    for (const auto& q : seen) {
        if (q.code == SKI_LLDP_TX_INTERVAL_SET)
            interval = u32_at(q.block, 0);
        else if (q.code == SKI_LLDP_HOLDTIME_SET)
            hold = q.block[0];
    }
    Block b{};
    uint32_t delay = 0;
    if (call(SKI_LLDP_TX_DELAY_GET, b) == 0)
        delay = record_at<uint16_t>(b, 0);
    if (delay > interval)
        err_ << "l2g-lldpctl: warning: tx-delay " << delay << " s is longer than the transmit interval " << interval
             << " s: an LLDPDU for a change waits longer than the next periodic one\n";
    if (uint64_t(interval) * hold > 65535)
        err_ << "l2g-lldpctl: warning: tx-interval " << interval << " s times hold-multiplier " << hold
             << " is more than 65535 s: the time to live is cut to 65535 s\n";
}

int Ctl::show(const std::vector<std::string>& words)
{
    cmdlang::ParseError e;
    if (words.size() < 2) {
        e.message = "show: what to show is missing";
        e.usage = cmdlang::help_text({"show"});
        return usage(e);
    }
    const std::string& what = words[1];
    const std::vector<std::string> topic = {"show", what};
    bool detail = false;
    std::vector<std::string> port_words;
    for (size_t k = 2; k < words.size(); ++k) {
        if (words[k] == "--detail" || words[k] == "detail" || words[k] == "details")
            detail = true;
        else
            port_words.push_back(words[k]);
    }
    // lldpcli's habit, "show neighbors ports eth0", where no port has that name.
    if (!port_words.empty() && (port_words[0] == "ports" || port_words[0] == "port") && port_words.size() > 1 &&
        !ports().find(port_words[0]))
        port_words.erase(port_words.begin());
    auto bad_word = [&](const std::string& w, const std::string& why) {
        e.word = w;
        e.message = "\"" + w + "\": " + why;
        e.usage = cmdlang::help_text(topic);
        return usage(e);
    };
    const bool takes_ports = what == "neighbors" || what == "local" || what == "statistics" || what == "port" ||
                             what == "ports" || what == "overload" || what == "mismatches";
    if (!takes_ports && what != "config" && what != "change-time" && what != "running-config")
        return bad_word(what, "unknown; neighbors, local, statistics, port, config, overload, mismatches, "
                              "change-time or running-config is expected");
    if (detail && what != "neighbors")
        return bad_word("--detail", "only show neighbors takes --detail");
    if (!takes_ports && !port_words.empty())
        return bad_word(port_words[0], "show " + what + " takes no ports");
    std::vector<uint32_t> list;
    if (takes_ports) {
        if (port_words.empty()) {
            if (what == "overload") {
                e.message = "show overload: the ports are missing";
                e.usage = cmdlang::help_text(topic);
                return usage(e);
            }
            const uint32_t n = ports().count();
            // Neighbors may sit on any port; the rest show the non-trunk ports by default.
            const uint32_t shown =
                what == "neighbors" || what == "mismatches" || n <= cmdlang::kTrunkPorts ? n : n - cmdlang::kTrunkPorts;
            for (uint32_t p = 0; p < shown; ++p)
                list.push_back(p);
        } else {
            std::vector<uint32_t> all;
            for (const auto& w : port_words) {
                std::vector<uint32_t> one;
                if (!cmdlang::parse_ports(w, ports(), one, e)) {
                    e.usage = cmdlang::help_text(topic);
                    return usage(e);
                }
                all.insert(all.end(), one.begin(), one.end());
            }
            std::sort(all.begin(), all.end());
            all.erase(std::unique(all.begin(), all.end()), all.end());
            list = all;
        }
    }
    if (what == "neighbors")
        return show_neighbors(list, detail);
    if (what == "local")
        return show_local(list);
    if (what == "statistics")
        return show_statistics(list);
    if (what == "port" || what == "ports")
        return show_port(list);
    if (what == "overload")
        return show_overload(list);
    if (what == "mismatches")
        return show_mismatches(list);
    if (what == "config")
        return show_config();
    if (what == "change-time")
        return show_change_time();
    return show_running_config();
}

int Ctl::show_neighbors(const std::vector<uint32_t>& list, bool detail)
{
    // The ages are the daemon's; without them the neighbors are shown all the same. The bulk
    // read brings them along; otherwise they are asked for first.
    std::vector<mgmt::NeighborRecord> bulk;
    const bool have_bulk = t_.neighbors(bulk);
    std::map<uint32_t, uint32_t> ages;
    bool have_ages = false;
    if (have_bulk) {
        for (const auto& n : bulk)
            if (n.age != mgmt::kNoAge)
                ages[n.port] = n.age;
        have_ages = true;
    } else {
        have_ages = t_.neighbor_ages(ages);
    }
    Json doc;
    Json& all = doc["neighbors"] = Json::object();
    auto add = [&](uint32_t p, const display_entry_t& d, const display_med_entry_t* md) {
        Json j = entry_json(d);
        if (md && (md->capa_valid == 1 || md->tlv_present != 0))
            j["med"] = med_json(*md);
        if (auto a = ages.find(p); have_ages && a != ages.end())
            j["age"] = a->second;
        all[key_of(all, p)] = j;
    };
    // All neighbors in one request where the transport can; the views it gives are those the
    // commands below return.
    if (have_bulk) {
        std::vector<const mgmt::NeighborRecord*> by_port(kMaxPorts, nullptr);
        for (const auto& n : bulk)
            if (n.port < kMaxPorts)
                by_port[n.port] = &n;
        for (uint32_t p : list)
            if (p < kMaxPorts && by_port[p] && entry_present(by_port[p]->remote))
                add(p, by_port[p]->remote, &by_port[p]->med);
        emit(doc, [&] { neighbors_text(out_, all, detail); });
        return kExitOk;
    }
    for (uint32_t p : list) {
        Block b = port_block(p);
        if (int32_t r = call(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, b); r != 0) {
            report_failure(cmdlang::Request{SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, port_block(p)}, r);
            return kExitFailed;
        }
        auto d = record_at<display_entry_t>(b, SKI_LLDP_OFF_REMOTE_VIEW);
        if (!entry_present(d))
            continue;
        Block m = port_block(p);
        if (call(SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, m) == 0) {
            auto md = record_at<display_med_entry_t>(m, SKI_LLDP_OFF_REMOTE_VIEW);
            add(p, d, &md);
        } else {
            add(p, d, nullptr);
        }
    }
    emit(doc, [&] { neighbors_text(out_, all, detail); });
    return kExitOk;
}

int Ctl::show_local(const std::vector<uint32_t>& list)
{
    Json doc;
    Json& all = doc["local"] = Json::object();
    for (uint32_t p : list) {
        Block b = port_block(p);
        if (int32_t r = call(SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, b); r != 0) {
            report_failure(cmdlang::Request{SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, port_block(p)}, r);
            return kExitFailed;
        }
        Json j = entry_json(record_at<display_entry_t>(b, SKI_LLDP_OFF_LOCAL_VIEW));
        Block m = port_block(p);
        if (call(SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET, m) == 0) {
            auto md = record_at<display_med_entry_t>(m, SKI_LLDP_OFF_LOCAL_VIEW);
            if (md.capa_valid == 1 || md.tlv_present != 0)
                j["med"] = med_json(md);
        }
        all[key_of(all, p)] = j;
    }
    emit(doc, [&] { local_text(out_, all); });
    return kExitOk;
}

int Ctl::show_statistics(const std::vector<uint32_t>& list)
{
    Block b{};
    if (int32_t r = call(SKI_LLDP_STATISTIC_GET, b); r != 0) {
        report_failure(cmdlang::Request{SKI_LLDP_STATISTIC_GET, Block{}}, r);
        return kExitFailed;
    }
    const auto s = record_at<lldp_statistic_t>(b, SKI_LLDP_OFF_STATISTIC);
    Json doc;
    Json& st = doc["statistics"] = table_counters_json(s);
    // The kernel's drops beside the agent's counters, where the daemon reports them: one count
    // for all ports, since one socket receives for all of them.
    if (uint64_t dropped = 0; t_.rx_drops(dropped))
        st["rx_frames_dropped"] = dropped;
    Json& per = st["ports"] = Json::object();
    for (uint32_t p : list)
        if (p < LLDP_PORT_SLOTS)
            per[key_of(per, p)] = port_counters_json(s.port[p]);
    emit(doc, [&] { statistics_text(out_, st); });
    return kExitOk;
}

int Ctl::show_port(const std::vector<uint32_t>& list)
{
    Json doc;
    Json& all = doc["ports"] = Json::object();
    for (uint32_t p : list) {
        Block b = port_block(p);
        if (int32_t r = call(SKI_LLDP_PORT_ENTRY_GET, b); r != 0) {
            report_failure(cmdlang::Request{SKI_LLDP_PORT_ENTRY_GET, port_block(p)}, r);
            return kExitFailed;
        }
        all[key_of(all, p)] = port_entry_json(record_at<lldp_port_entry_t>(b, SKI_LLDP_OFF_PORT_DATA));
    }
    emit(doc, [&] { ports_text(out_, all); });
    return kExitOk;
}

int Ctl::show_config()
{
    struct Value {
        uint32_t code;
        const char* key;
        uint32_t width;
    };
    const Value values[] = {
        {SKI_LLDP_ENABLE_GET, "lldp_enable", 4},
        {SKI_LLDP_DISABLE_ACTION_GET, "lldp_disable_action", 4},
        {SKI_LLDP_TX_DELAY_GET, "lldp_tx_delay", 2},
        {SKI_LLDP_MED_FAST_REPEAT_COUNT_GET, "lldp_med_fast_repeat_count", 1},
        {SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET, "lldp_med_policy_auto", 4},
    };
    Json doc;
    Json& c = doc["config"] = Json::object();
    for (const auto& v : values) {
        Block b{};
        if (int32_t r = call(v.code, b); r != 0) {
            report_failure(cmdlang::Request{v.code, Block{}}, r);
            return kExitFailed;
        }
        c[v.key] = v.width == 4 ? u32_at(b, 0) : v.width == 2 ? record_at<uint16_t>(b, 0) : b[0];
    }
    Json pol = Json::array();
    for (uint32_t k = 0; k < LLDP_MED_POLICY_NUM; ++k) {
        Block b = port_block(k, SKI_LLDP_OFF_INDEX);
        if (int32_t r = call(SKI_LLDP_MED_NETWORK_POLICY_GET, b); r != 0) {
            report_failure(cmdlang::Request{SKI_LLDP_MED_NETWORK_POLICY_GET, Block{}}, r);
            return kExitFailed;
        }
        pol.push_back(policy_json(record_at<lldp_med_policy_t>(b, SKI_LLDP_OFF_INDEX_DATA)));
    }
    c["lldp_med_policy"] = pol;
    // The values the agent cannot report, as the daemon applied them (start values where no
    // command set them). Left out when the daemon keeps no record.
    std::vector<cmdlang::Request> record;
    const bool have_record = t_.config_record(record);
    if (have_record) {
        uint32_t interval = 30, hold = 4, reinit = 2;
        Json inv = Json::object(), prop = Json::object();
        for (const auto& r : record) {
            const uint32_t v = u32_at(r.block, 0);
            const char* p = reinterpret_cast<const char*>(r.block.data() + SKI_LLDP_OFF_INDEX_DATA);
            const std::string text(p, strnlen(p, LLDP_STR_LEN - 1));
            if (r.code == SKI_LLDP_TX_INTERVAL_SET)
                interval = v;
            else if (r.code == SKI_LLDP_HOLDTIME_SET)
                hold = r.block[0];
            else if (r.code == SKI_LLDP_REINIT_DELAY_SET)
                reinit = r.block[0];
            else if (r.code == SKI_LLDP_MED_INVENTORY_SET && cmdlang::inventory_key(v))
                inv[cmdlang::inventory_key(v)] = text;
            else if (r.code == SKI_LLDP_NALVO_SET && cmdlang::proprietary_key(v))
                prop[cmdlang::proprietary_key(v)] = text;
        }
        c["lldp_tx_interval"] = interval;
        c["lldp_holdtime"] = hold;
        c["lldp_ttl"] = std::min<uint64_t>(uint64_t(interval) * hold, 65535);
        c["lldp_reinit_delay"] = reinit;
        c["lldp_med_inventory"] = inv;
        c["lldp_nalvo_info"] = prop;
    }
    emit(doc, [&] { config_text(out_, c, pol, have_record); });
    return kExitOk;
}

int Ctl::show_overload(const std::vector<uint32_t>& list)
{
    Json doc;
    Json& all = doc["overload"] = Json::object();
    for (uint32_t p : list) {
        Block b = port_block(p);
        if (int32_t r = call(SKI_LLDP_PORT_TLV_OVERLOAD_GET, b); r != 0) {
            report_failure(cmdlang::Request{SKI_LLDP_PORT_TLV_OVERLOAD_GET, port_block(p)}, r);
            return kExitFailed;
        }
        all[key_of(all, p)] = overload_json(record_at<lldp_tlv_overload_t>(b, SKI_LLDP_OFF_LOCAL_VIEW));
    }
    emit(doc, [&] { overload_text(out_, all); });
    return kExitOk;
}

int Ctl::show_mismatches(const std::vector<uint32_t>& list)
{
    std::vector<MismatchRow> rows;
    if (!t_.mismatches(rows)) {
        err_ << "l2g-lldpctl: " << t_.error() << "\n";
        return kExitNoDaemon;
    }
    Json doc;
    Json& all = doc["mismatches"] = Json::object();
    for (uint32_t p : list) {
        Json found = Json::array();
        for (const auto& r : rows) {
            if (r.port != p)
                continue;
            Json j;
            j["kind"] = r.kind;
            j["kind_str"] = r.kind_label;
            j["kind_text"] = r.kind_text;
            j["vlan_id"] = r.vlan_id;
            j["local"] = r.local;
            j["neighbor"] = r.neighbor;
            j["since"] = r.since;
            found.push_back(j);
        }
        if (!found.empty())
            all[key_of(all, p)] = found;
    }
    emit(doc, [&] { mismatches_text(out_, all); });
    return kExitOk;
}

int Ctl::show_change_time()
{
    Block b{};
    if (int32_t r = call(SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, b); r != 0) {
        report_failure(cmdlang::Request{SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, Block{}}, r);
        return kExitFailed;
    }
    const uint32_t t = u32_at(b, 0);
    Json doc;
    doc["lldp_remote_table_change_time"] = t;
    emit(doc, [&] { change_time_text(out_, t); });
    return kExitOk;
}

int Ctl::get(const std::vector<std::string>& words)
{
    const cmdlang::ReadCommand* c = words.size() >= 2 ? cmdlang::read_command(words[1]) : nullptr;
    // The port table is loaded before any request goes out, and only where ports are named or
    // the reply is per port.
    cmdlang::PortTable none;
    const bool needs_ports = c && (c->target == cmdlang::ReadTarget::kPort || c->code == SKI_LLDP_STATISTIC_GET);
    std::vector<cmdlang::Request> requests;
    cmdlang::ParseError e;
    if (!cmdlang::parse_get(words, needs_ports ? ports() : none, requests, e))
        return usage(e);
    Json doc = Json::object();
    switch (c->code) {
    case SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET:
    case SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET:
        doc["local"] = Json::object();
        break;
    case SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET:
    case SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET:
        doc["neighbors"] = Json::object();
        break;
    default:
        break;
    }
    for (const auto& q : requests) {
        Block b = q.block;
        if (int32_t r = call(q.code, b); r != 0) {
            report_failure(q, r);
            return kExitFailed;
        }
        add_reply(doc, q, b);
    }
    emit(doc, [&] { get_text(out_, doc, c->code); });
    return kExitOk;
}

void Ctl::add_reply(Json& doc, const cmdlang::Request& q, const Block& b)
{
    const uint32_t target = u32_at(q.block, q.code == SKI_LLDP_PORT_GET ? SKI_LLDP_OFF_MODE_PORT : SKI_LLDP_OFF_PORT);
    auto port_obj = [&](const char* top) -> Json& {
        Json& all = doc[top];
        if (!all.is_object())
            all = Json::object();
        return all[key_of(all, target)];
    };
    switch (q.code) {
    case SKI_LLDP_ENABLE_GET:
        doc["config"]["lldp_enable"] = u32_at(b, SKI_LLDP_OFF_VALUE);
        break;
    case SKI_LLDP_DISABLE_ACTION_GET:
        doc["config"]["lldp_disable_action"] = u32_at(b, SKI_LLDP_OFF_VALUE);
        break;
    case SKI_LLDP_TX_DELAY_GET:
        doc["config"]["lldp_tx_delay"] = record_at<uint16_t>(b, SKI_LLDP_OFF_VALUE);
        break;
    case SKI_LLDP_MED_FAST_REPEAT_COUNT_GET:
        doc["config"]["lldp_med_fast_repeat_count"] = b[SKI_LLDP_OFF_VALUE];
        break;
    case SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET:
        doc["config"]["lldp_med_policy_auto"] = u32_at(b, SKI_LLDP_OFF_VALUE);
        break;
    case SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET:
        doc["lldp_remote_table_change_time"] = u32_at(b, SKI_LLDP_OFF_VALUE);
        break;
    case SKI_LLDP_MED_NETWORK_POLICY_GET:
        doc["config"]["lldp_med_policy"][std::to_string(u32_at(q.block, SKI_LLDP_OFF_INDEX))] =
            policy_json(record_at<lldp_med_policy_t>(b, SKI_LLDP_OFF_INDEX_DATA));
        break;
    case SKI_LLDP_STATISTIC_GET: {
        const auto s = record_at<lldp_statistic_t>(b, SKI_LLDP_OFF_STATISTIC);
        Json& st = doc["statistics"] = table_counters_json(s);
        Json& per = st["ports"] = Json::object();
        for (uint32_t p = 0; p < ports().count() && p < LLDP_PORT_SLOTS; ++p)
            per[key_of(per, p)] = port_counters_json(s.port[p]);
        break;
    }
    case SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET:
        port_obj("local") = entry_json(record_at<display_entry_t>(b, SKI_LLDP_OFF_LOCAL_VIEW));
        break;
    case SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET:
        port_obj("local")["med"] = med_json(record_at<display_med_entry_t>(b, SKI_LLDP_OFF_LOCAL_VIEW));
        break;
    case SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET: {
        // An unused slot is no neighbor, as in show neighbors.
        const auto d = record_at<display_entry_t>(b, SKI_LLDP_OFF_REMOTE_VIEW);
        if (entry_present(d))
            port_obj("neighbors") = entry_json(d);
        break;
    }
    case SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET: {
        const auto m = record_at<display_med_entry_t>(b, SKI_LLDP_OFF_REMOTE_VIEW);
        if (m.capa_valid == 1 || m.tlv_present != 0)
            port_obj("neighbors")["med"] = med_json(m);
        break;
    }
    case SKI_LLDP_PORT_TLV_OVERLOAD_GET:
        port_obj("overload") = overload_json(record_at<lldp_tlv_overload_t>(b, SKI_LLDP_OFF_LOCAL_VIEW));
        break;
    case SKI_LLDP_PORT_ENTRY_GET:
        port_obj("ports") = port_entry_json(record_at<lldp_port_entry_t>(b, SKI_LLDP_OFF_PORT_DATA));
        break;
    case SKI_LLDP_PORT_GET: {
        const char* m = cmdlang::mode_name(b[SKI_LLDP_OFF_MODE]);
        Json& e = port_obj("ports");
        if (m)
            e["mode"] = m;
        else
            e["mode"] = b[SKI_LLDP_OFF_MODE];
        break;
    }
    case SKI_LLDP_PORT_TLV_SEL_GET:
        port_obj("ports")["tlv_sel"] = tlv_sel_json(record_at<lldp_tlv_sel_t>(b, SKI_LLDP_OFF_PORT_DATA));
        break;
    case SKI_LLDP_PORT_TLV_PVID_ENABLE_GET:
        port_obj("ports")["tlv_pvid_enable"] = u32_at(b, SKI_LLDP_OFF_PORT_DATA);
        break;
    case SKI_LLDP_PORT_TLV_VLANMASK_GET:
        port_obj("ports")["tlv_vlan_mask"] = vlan_mask_text(record_at<lldp_vlan_mask_t>(b, SKI_LLDP_OFF_PORT_DATA).word);
        break;
    case SKI_LLDP_PORT_MED_TLV_SEL_GET:
        port_obj("ports")["med_tlv_sel"] = med_tlv_sel_json(record_at<lldp_med_tlv_sel_t>(b, SKI_LLDP_OFF_PORT_DATA));
        break;
    case SKI_LLDP_PORT_MED_ENABLE_GET:
        port_obj("ports")["med_enable"] = u32_at(b, SKI_LLDP_OFF_PORT_DATA);
        break;
    case SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET:
        port_obj("ports")["med_policy_bind"] = u32_at(b, SKI_LLDP_OFF_PORT_DATA);
        break;
    case SKI_LLDP_PORT_MED_LOCATION_GET:
        port_obj("ports")["med_location"] = location_json(record_at<lldp_med_location_t>(b, SKI_LLDP_OFF_PORT_DATA));
        break;
    default:
        break;
    }
}


}  // namespace l2g::ctl
