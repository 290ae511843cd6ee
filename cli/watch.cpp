// watch: the neighbors as they appear, change and leave, until interrupted.
#include "cli/ctl.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <map>
#include <thread>

#include "cli/ctl_internal.h"
#include "cli/render_text.h"

namespace l2g::ctl {

std::atomic<bool> g_stop{false};

namespace {

void on_signal(int) { g_stop = true; }

std::string utc_now()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// What a neighbor is, for watch and comparisons: everything but the time left.
Json identity(const Json& entry)
{
    Json j = entry;
    j.erase("ttl");
    return j;
}

// The same chassis: a different one on the port is another neighbor, not a change.
bool same_chassis(const Json& a, const Json& b)
{
    return a.value("chassis_subtype", Json()) == b.value("chassis_subtype", Json()) &&
           a.value("chassis_id_str", Json()) == b.value("chassis_id_str", Json());
}

// The leaves of a record by their paths ("sys_name", "med.policy.0.dscp").
void leaves(const std::string& key, const Json& v, std::map<std::string, Json>& out)
{
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            leaves(key.empty() ? it.key() : key + "." + it.key(), it.value(), out);
    } else if (v.is_array()) {
        for (size_t k = 0; k < v.size(); ++k)
            leaves(key + "." + std::to_string(k), v[k], out);
        if (v.empty())
            out[key] = v;
    } else {
        out[key] = v;
    }
}

// The fields that differ between two records of one neighbor, by their record names in record
// order. A text that only follows its number ("sys_capa_str" beside "sys_capa") is left out.
std::vector<std::string> changed_fields(const Json& before, const Json& after)
{
    std::map<std::string, Json> a, b;
    leaves("", identity(before), a);
    leaves("", identity(after), b);
    std::vector<std::string> order;
    std::map<std::string, bool> differs;
    auto visit = [&](const std::map<std::string, Json>& m) {
        for (const auto& [k, v] : m)
            if (!differs.count(k)) {
                const auto x = a.find(k), y = b.find(k);
                differs[k] = x == a.end() || y == b.end() || x->second != y->second;
                order.push_back(k);
            }
    };
    visit(a);
    visit(b);
    std::vector<std::string> out;
    for (const auto& k : order) {
        if (!differs[k])
            continue;
        const size_t n = k.size();
        if (n > 4 && k.compare(n - 4, 4, "_str") == 0) {
            const auto base = differs.find(k.substr(0, n - 4));
            if (base != differs.end() && base->second)
                continue;
        }
        out.push_back(k);
    }
    return out;
}

}  // namespace

void install_stop_handlers()
{
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int Ctl::watch(const std::vector<std::string>& words)
{
    if (words.size() > 1) {
        cmdlang::ParseError e;
        e.word = words[1];
        e.message = "\"" + words[1] + "\": watch takes nothing more";
        e.usage = cmdlang::help_text({"watch"});
        return usage(e);
    }
    auto wait = sleep ? sleep : [] {
        for (int k = 0; k < 10 && !g_stop; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    // Only watch waits for an interrupt; every other command stops at the first one.
    if (!stop)
        install_stop_handlers();
    auto stopped = stop ? stop : [] { return g_stop.load(); };
    auto now = clock ? clock : utc_now;
    const uint32_t n = ports().count();
    std::map<uint32_t, Json> known;
    if (format_ == Format::kText) {
        out_ << "Watching the neighbors; interrupt to stop.\n";
        out_.flush();
    }
    // Once watch has reached the daemon, losing it is the daemon going away, not an error of
    // this command.
    bool gone = false;
    auto ask = [&](uint32_t code, Block& b) -> int32_t {
        int32_t result = 0;
        Block out = b;
        if (!t_.command(code, b, result, out)) {
            gone = true;
            return -1;
        }
        b = out;
        return result;
    };
    auto print = [&](const char* event, uint32_t p, const Json& j, const std::vector<std::string>& fields) {
        Json ev;
        ev["time"] = now();
        ev["event"] = event;
        ev["port"] = port_name(p);
        ev["neighbor"] = j;
        if (!fields.empty())
            ev["changed"] = fields;
        switch (format_) {
        case Format::kJson:
            out_ << ev.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
            break;
        case Format::kKeyValue:
            write_keyvalue(out_, ev);
            out_ << "\n";
            break;
        case Format::kText: {
            std::string label = event;
            label.resize(8, ' ');
            out_ << str(ev, "time") << "  " << label << "  " << printable(port_name(p)) << ": "
                 << printable(str(j, "chassis_id_str")) << " port " << printable(str(j, "port_id_str"));
            if (!str(j, "sys_name").empty())
                out_ << " (" << printable(str(j, "sys_name")) << ")";
            if (!fields.empty()) {
                std::string list;
                for (const auto& f : fields)
                    list += (list.empty() ? "" : ", ") + f;
                out_ << ": " << printable(list);
            }
            out_ << "\n";
            break;
        }
        }
        out_.flush();
    };
    while (!stopped() && !gone) {
        // Every record is read each pass: a change of LLDP-MED fields alone does not move the
        // table's change time, and a pass is cheap beside the second between passes.
        for (uint32_t p = 0; p < n && !gone; ++p) {
            Block b = port_block(p);
            if (ask(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, b) != 0)
                continue;
            const auto d = record_at<display_entry_t>(b, SKI_LLDP_OFF_REMOTE_VIEW);
            auto it = known.find(p);
            if (!entry_present(d)) {
                if (it != known.end()) {
                    print("left", p, it->second, {});
                    known.erase(it);
                }
                continue;
            }
            Json j = entry_json(d);
            Block m = port_block(p);
            if (ask(SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, m) == 0) {
                const auto md = record_at<display_med_entry_t>(m, SKI_LLDP_OFF_REMOTE_VIEW);
                if (md.capa_valid == 1 || md.tlv_present != 0)
                    j["med"] = med_json(md);
            }
            if (gone)
                break;
            // Neighbors present when watch starts are listed as having appeared, so that the
            // output alone tells the whole table.
            if (it == known.end()) {
                print("appeared", p, j, {});
            } else if (!same_chassis(it->second, j)) {
                print("left", p, it->second, {});
                print("appeared", p, j, {});
            } else if (identity(it->second) != identity(j)) {
                print("changed", p, j, changed_fields(it->second, j));
            }
            known[p] = j;
        }
        if (!gone)
            wait();
    }
    if (gone) {
        err_ << "l2g-lldpctl: daemon stopped\n";
        return kExitNoDaemon;
    }
    return kExitOk;
}

}  // namespace l2g::ctl
