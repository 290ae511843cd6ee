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
    bool first = true;
    bool moved = false;
    uint32_t last_change = 0;
    if (format_ == Format::kText) {
        out_ << "Watching the neighbors; interrupt to stop.\n";
        out_.flush();
    }
    while (!stopped()) {
        Block c{};
        if (int32_t r = call(SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, c); r != 0) {
            report_failure(cmdlang::Request{SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, Block{}}, r);
            return kExitFailed;
        }
        const uint32_t change = u32_at(c, 0);
        // The change time counts hundredths: a change in the same hundredth as the last look
        // leaves it where it was. So the look after a move is taken whatever the time says.
        const bool look = first || moved || change != last_change;
        moved = first || change != last_change;
        if (look) {
            for (uint32_t p = 0; p < n; ++p) {
                Block b = port_block(p);
                if (call(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, b) != 0)
                    continue;
                const auto d = record_at<display_entry_t>(b, SKI_LLDP_OFF_REMOTE_VIEW);
                const char* event = nullptr;
                Json j;
                auto it = known.find(p);
                if (entry_present(d)) {
                    j = entry_json(d);
                    if (it == known.end())
                        event = "appeared";
                    else if (identity(it->second) != identity(j))
                        event = "changed";
                    known[p] = j;
                } else if (it != known.end()) {
                    event = "left";
                    j = it->second;
                    known.erase(it);
                }
                // Neighbors present when watch starts are listed as having appeared, so that
                // the output alone tells the whole table.
                if (!event)
                    continue;
                Json ev;
                ev["time"] = now();
                ev["event"] = event;
                ev["port"] = port_name(p);
                ev["neighbor"] = j;
                switch (format_) {
                case Format::kJson:
                    out_ << ev.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
                    break;
                case Format::kKeyValue:
                    write_keyvalue(out_, ev);
                    out_ << "\n";
                    break;
                case Format::kText:
                    std::string label = event;
                    label.resize(8, ' ');
                    out_ << str(ev, "time") << "  " << label << "  " << printable(port_name(p)) << ": " << printable(str(j, "chassis_id_str")) << " port "
                         << printable(str(j, "port_id_str"));
                    if (!str(j, "sys_name").empty())
                        out_ << " (" << printable(str(j, "sys_name")) << ")";
                    out_ << "\n";
                    break;
                }
                out_.flush();
            }
            last_change = change;
            first = false;
        }
        wait();
    }
    return kExitOk;
}

}  // namespace l2g::ctl
