// l2g-lldpd: the LLDP agent on a Linux host's network interfaces.
#include <fcntl.h>
#include <getopt.h>
#include <grp.h>
#include <malloc.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "daemon/config_record.h"
#include "daemon/metrics/daemon_metrics.h"
#include "daemon/group_lookup.h"
#include "daemon/mgmt_server.h"
#include "daemon/platform_file.h"
#include "daemon/snmp/snmp_module.h"
#include "daemon/startup_config.h"
#include "daemon/system_requests.h"
#include "module/l2g_module.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/linux_log.h"
#include "proto/lldp/lldp_tlv.h"
#include "proto/lldp/lldp_tx.h"
#include "ski/ski_lldp.h"

namespace {

constexpr const char* kDefaultAdminGroup = "l2g-lldp";
constexpr const char* kDefaultReadGroup = "l2g-lldp-read";

struct Options {
    std::string platform_file;
    std::string config_file;
    bool have_config = false;
    std::string socket_path = l2g::mgmt::kDefaultSocketPath;
    std::vector<l2g::InterfaceArg> interfaces;
    bool foreground = false;
    bool debug = false;
    bool dump = false;
    std::string pcap;
    std::string admin_group;
    std::string read_group;
    std::string metrics;   // ADDR:PORT, empty: no metrics
    std::string agentx;   // the AgentX master's socket; empty: no SNMP at all
    std::string pidfile;
    bool print_default_config = false;
};

void usage(FILE* out)
{
    std::fprintf(out,
                 "usage: l2g-lldpd [--platform FILE] [--config FILE] [--socket PATH] [--interface IF[:NAME]]...\n"
                 "                 [--foreground] [--debug] [--dump] [--pcap FILE]\n"
                 "                 [--admin-group GROUP] [--read-group GROUP] [--metrics ADDR:PORT]\n"
                 "                 [--agentx SOCKET] [--pidfile FILE]\n"
                 "       l2g-lldpd --print-default-config\n"
                 "       l2g-lldpd --version\n"
                 "\n"
                 "  --platform FILE     switch description (TOML)\n"
                 "  --config FILE       startup configuration: l2g-lldpctl command lines\n"
                 "                      (default: agent on, every port sending and receiving)\n"
                 "  --socket PATH       management socket (default %s)\n"
                 "  --interface IF[:NAME]  use interface IF as the next port, named NAME\n"
                 "  --foreground        do not detach; log to standard error too, each line stamped\n"
                 "                      with the time (the journal has the log lines already)\n"
                 "  --debug             debug log to standard error\n"
                 "  --dump              dump received TLVs to the console\n"
                 "  --pcap FILE         write every LLDPDU sent and received to FILE\n"
                 "  --admin-group GROUP may read and write (default %s, where it exists)\n"
                 "  --read-group GROUP  may read (default %s, where it exists)\n"
                 "  --metrics ADDR:PORT serve Prometheus metrics at http://ADDR:PORT/metrics (default: off)\n"
                 "  --agentx SOCKET     serve the LLDP MIBs as an AgentX subagent of the master at SOCKET\n"
                 "  --pidfile FILE      write the daemon's PID to FILE; refuse to start while\n"
                 "                      another running daemon holds it\n"
                 "  --print-default-config  print the startup configuration used without --config\n"
                 "  --version           print the version and exit\n",
                 l2g::mgmt::kDefaultSocketPath, kDefaultAdminGroup, kDefaultReadGroup);
}

bool parse_args(int argc, char** argv, Options& o)
{
    enum {
        kPlatform = 1, kConfig, kSocket, kInterface, kForeground, kDebug, kDump, kPcap, kAdmin, kRead, kMetrics,
        kAgentx, kHelp, kPidfile, kPrintDefault, kVersion
    };
    static const option longopts[] = {
        {"platform", required_argument, nullptr, kPlatform}, {"config", required_argument, nullptr, kConfig},
        {"socket", required_argument, nullptr, kSocket},     {"interface", required_argument, nullptr, kInterface},
        {"foreground", no_argument, nullptr, kForeground},   {"debug", no_argument, nullptr, kDebug},
        {"dump", no_argument, nullptr, kDump},               {"pcap", required_argument, nullptr, kPcap},
        {"admin-group", required_argument, nullptr, kAdmin}, {"read-group", required_argument, nullptr, kRead},
        {"metrics", required_argument, nullptr, kMetrics},   {"agentx", required_argument, nullptr, kAgentx},
        {"help", no_argument, nullptr, kHelp},
        {"pidfile", required_argument, nullptr, kPidfile},
        {"print-default-config", no_argument, nullptr, kPrintDefault},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    int c;
    while ((c = getopt_long(argc, argv, "", longopts, nullptr)) != -1) {
        switch (c) {
        case kPlatform: o.platform_file = optarg; break;
        case kConfig: o.config_file = optarg; o.have_config = true; break;
        case kSocket: o.socket_path = optarg; break;
        case kInterface: {
            std::string a = optarg;
            size_t colon = a.find(':');
            l2g::InterfaceArg ia;
            ia.interface = a.substr(0, colon);
            if (colon != std::string::npos)
                ia.name = a.substr(colon + 1);
            if (ia.interface.empty() || (ia.name && ia.name->empty())) {
                std::fprintf(stderr, "l2g-lldpd: --interface %s: IF or IF:NAME is needed\n", optarg);
                return false;
            }
            o.interfaces.push_back(ia);
            break;
        }
        case kForeground: o.foreground = true; break;
        case kDebug: o.debug = true; break;
        case kDump: o.dump = true; break;
        case kPcap: o.pcap = optarg; break;
        case kAdmin: o.admin_group = optarg; break;
        case kRead: o.read_group = optarg; break;
        case kMetrics: o.metrics = optarg; break;
        case kAgentx:
            o.agentx = optarg;
            if (o.agentx.empty()) {
                std::fprintf(stderr, "l2g-lldpd: --agentx needs the master's socket\n");
                return false;
            }
            break;
        case kHelp: usage(stdout); std::exit(0);
        case kPidfile: o.pidfile = optarg; break;
        case kPrintDefault: o.print_default_config = true; break;
        case kVersion: std::printf("l2g-lldpd %s\n", L2G_VERSION); std::exit(0);
        default: usage(stderr); return false;
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "l2g-lldpd: unexpected argument %s\n", argv[optind]);
        return false;
    }
    return true;
}

// A group given on the command line must exist, in the group file or the name service; a default
// one is used only where the group file has it (the package creates it there), so that a system
// without it loads no name service module for the question.
bool resolve_group(const std::string& given, const char* fallback, std::optional<gid_t>& out, std::string& err)
{
    const std::string& name = given.empty() ? std::string(fallback) : given;
    if (auto gid = l2g::find_group(name, given.empty()))
        out = *gid;
    else if (!given.empty()) {
        err = "no group named " + given;
        return false;
    }
    return true;
}

// The PID file, locked for as long as the daemon runs: a second daemon finds it locked and
// refuses to start instead of writing over it. The lock goes with the process, so the file of a
// daemon that died is taken over.
class PidFile {
public:
    PidFile() = default;
    PidFile(const PidFile&) = delete;
    PidFile& operator=(const PidFile&) = delete;
    ~PidFile()
    {
        if (fd_ < 0)
            return;
        if (written_)
            unlink(path_.c_str());
        close(fd_);
    }

    bool lock(const std::string& path, std::string& err)
    {
        path_ = path;
        // The holder removes the file when it stops; a file locked after that is no longer the
        // one at the path, and is opened again.
        for (int tries = 0; tries < 10; ++tries) {
            int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0) {
                err = path + ": " + std::strerror(errno);
                return false;
            }
            if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
                int e = errno;
                char buf[32] = {};
                ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
                close(fd);
                std::string pid = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
                while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
                    pid.pop_back();
                if (e == EWOULDBLOCK)
                    err = path + ": held by a running l2g-lldpd" + (pid.empty() ? "" : " (pid " + pid + ")");
                else
                    err = path + ": " + std::strerror(e);
                return false;
            }
            struct stat held{}, now{};
            if (fstat(fd, &held) == 0 && stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
                held.st_ino == now.st_ino) {
                fd_ = fd;
                return true;
            }
            close(fd);
        }
        err = path + ": removed and recreated while being locked";
        return false;
    }

    // Called in the process that keeps running (after detaching).
    bool write_pid(std::string& err)
    {
        std::string text = std::to_string(getpid()) + "\n";
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            err = path_ + ": " + std::strerror(errno);
            return false;
        }
        written_ = true;
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool written_ = false;
};

// Absolute, since detaching changes to /.
bool absolute_path(std::string& path, std::string& err)
{
    if (path.empty() || path[0] == '/')
        return true;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        err = std::string("getcwd: ") + std::strerror(errno);
        return false;
    }
    path = std::string(cwd) + "/" + path;
    return true;
}

// Signals whose default action would end the daemon without its shutdown LLDPDUs. These mean
// nothing to it: a closed terminal, a reader gone, the user signals.
constexpr int kIgnoredSignals[] = {SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2};

// The rest stop it cleanly. Fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS,
// SIGABRT) keep their default: a fault must not be taken for a request to stop.
sigset_t stop_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGQUIT, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU, SIGXFSZ})
        sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        sigaddset(&set, s);
    return set;
}

// Set once the system log also writes to standard error (foreground runs).
bool g_syslog_echoes = false;

int fail(std::string msg)
{
    // Whatever a message quotes, it stays one readable line.
    if (msg.size() > 1024)
        msg = msg.substr(0, 1024) + "...";
    if (!g_syslog_echoes)
        std::fprintf(stderr, "l2g-lldpd: %s\n", msg.c_str());
    l2g::log_printf(LOG_ERR, "%s", msg.c_str());
    return 1;
}

// A large reply (every neighbor's records, about 1 MB at 64 ports) leaves its blocks free in
// the heap, where malloc keeps them for the next one (it raises its thresholds to the largest
// block freed): given back within a second of the last request, so that an idle daemon holds no
// memory for replies, while requests in a burst still reuse the blocks.
void give_back_free_heap()
{
    constexpr size_t kKeptFree = 256 * 1024;
    if (mallinfo2().fordblks > kKeptFree)
        malloc_trim(0);
}

}  // namespace

int main(int argc, char** argv)
{
    // A few threads that allocate little: one heap for all of them. Arenas of their own would
    // only add resident memory, and malloc_trim gives back the free top of the main heap alone.
    mallopt(M_ARENA_MAX, 1);
    Options opt;
    if (!parse_args(argc, argv, opt))
        return 2;
    if (opt.print_default_config) {
        std::fputs(l2g::default_startup_text().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::string err;
    // SNMP and the metrics endpoint are modules of their own, loaded only when asked for; a
    // missing one stops the start.
    l2g::snmp::SnmpModule snmp;
    if (!opt.agentx.empty() && !snmp.load(err))
        return fail(err);
    l2g::metrics::MetricsModule metrics_module;
    std::string metrics_listen;
    if (!opt.metrics.empty()) {
        if (!metrics_module.load(err))
            return fail(err);
        if (!metrics_module.parse_listen(opt.metrics, metrics_listen, err)) {
            std::fprintf(stderr, "l2g-lldpd: %s\n", err.c_str());
            return 2;
        }
    }
    l2g::LinuxPlatformConfig pcfg;
    if (!opt.platform_file.empty() && !l2g::load_platform_file(opt.platform_file, pcfg, err))
        return fail(err);
    l2g::mgmt::AccessPolicy policy;
    if (!resolve_group(opt.admin_group, kDefaultAdminGroup, policy.admin_gid, err) ||
        !resolve_group(opt.read_group, kDefaultReadGroup, policy.read_gid, err))
        return fail(err);

    l2g::LinuxBackendOptions bopt;
    bopt.debug = opt.debug;
    bopt.log_to_stderr = opt.foreground;
    bopt.pcap_path = opt.pcap;
    l2g::LinuxBackend backend(pcfg, opt.interfaces, bopt);
    g_syslog_echoes = bopt.log_to_stderr;
    // A message about a value of the platform file starts with its line: "FILE:LINE: key ...".
    if (!backend.open(err))
        return fail((opt.platform_file.empty()                                ? ""
                     : std::isdigit(static_cast<unsigned char>(err[0])) != 0 ? opt.platform_file + ":"
                                                                             : opt.platform_file + ": ") +
                    err);

    // The startup configuration is read completely before anything is loaded, so that a bad line
    // stops the daemon before it sends a frame.
    const uint32_t nports = backend.logic_port_num();
    if (nports <= l2g::kTrunkSlots)
        return fail("no network interface to serve: this host has no Ethernet interface besides loopback, "
                    "bridges, bonds, VLAN devices and tunnels; name the interfaces with --interface IF or in the "
                    "platform file's [[port]] entries");
    std::vector<std::string> port_names;
    for (uint32_t p = 0; p < nports; ++p) {
        char name[33] = {};
        backend.port_lport_to_ustr(p, 0, name);
        port_names.push_back(name);
    }
    std::vector<l2g::StartupRequest> startup;
    std::string startup_name = opt.have_config ? opt.config_file : "built-in configuration";
    bool parsed = opt.have_config
                      ? l2g::load_startup_file(opt.config_file, port_names, startup, err)
                      : l2g::parse_startup_text(l2g::default_startup_text(), startup_name, port_names, startup, err);
    if (!parsed)
        return fail(err);

    if (!absolute_path(opt.socket_path, err) || !absolute_path(opt.pidfile, err))
        return fail(err);
    // Locked before detaching, so that a refusal still reaches the terminal; the lock is kept by
    // the detached process.
    PidFile pidfile;
    if (!opt.pidfile.empty() && !pidfile.lock(opt.pidfile, err))
        return fail(err);

    // The socket is claimed before the agent is loaded: a second daemon on the same socket, a
    // missing folder or a path that is not a socket stop the start before a frame goes out.
    // Clients that connect now wait until the startup configuration is applied.
    l2g::ConfigRecord record;
    l2g::MgmtServer::Hooks hooks;
    hooks.command = [&](uint32_t family, uint32_t code, uint8_t* block, bool& found) {
        return backend.call_command(family, code, block, l2g::mgmt::kBlockSize, found);
    };
    hooks.poe_requests = [&] {
        std::vector<l2g::mgmt::PoeRequest> out;
        for (const auto& r : backend.poe_requests()) {
            l2g::mgmt::PoeRequest p{};
            p.port = r.port;
            const board_poe_l2data_t& d = r.rec;
            uint32_t words[6] = {d.power, d.pclass, d.priority, d.type, d.source, d.pair};
            std::memcpy(p.words, words, sizeof words);
            backend.port_lport_to_ustr(r.port, 0, p.port_name);
            out.push_back(p);
        }
        return out;
    };
    hooks.port_names = [&] {
        std::vector<std::string> names;
        for (uint32_t p = 0, n = backend.logic_port_num(); p < n; ++p) {
            char name[33] = {};
            backend.port_lport_to_ustr(p, 0, name);
            names.emplace_back(name);
        }
        return names;
    };
    l2g::metrics::DaemonMetrics watch(backend, nports);
    hooks.mismatches = [&] { return watch.mismatches(); };
    const uint32_t nontrunk = nports - l2g::kTrunkSlots;
    hooks.system_info = [&](const l2g::mgmt::SystemInfoChange* c) { return l2g::system_info_request(backend, c); };
    hooks.update = [&](const l2g::mgmt::UpdateRequest& r) { l2g::update_request(backend, r, nontrunk); };
    // One socket receives for every port: its drops are those of all ports together.
    hooks.rx_drops = [&] {
        return std::vector<std::pair<uint32_t, uint64_t>>{{l2g::mgmt::kRxDropsAllPorts, backend.rx_drops()}};
    };
    // Only the main thread takes the stop signals; every thread started from here inherits the mask.
    // Blocked before the socket appears, so that a stop asked for as soon as it does (by a client
    // that waits for the socket) is taken once the daemon runs, not by the signal's default.
    sigset_t stop_signals = stop_signal_set();
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    for (int s : kIgnoredSignals)
        signal(s, SIG_IGN);
    l2g::MgmtServer server(opt.socket_path, policy, hooks, record);
    if (!server.claim(err))
        return fail(err);

    if (!opt.foreground && daemon(0, 0) != 0)
        return fail(std::string("cannot detach: ") + std::strerror(errno));
    if (!opt.pidfile.empty() && !pidfile.write_pid(err))
        return fail(err);

    ScopedPlatform use(backend);
    int32_t rc = init_module();
    if (rc != 0)
        return fail("the agent did not load (result " + std::to_string(rc) + ")");
    if (opt.dump)
        lldp_tlv_dump_set(1);
    auto unload = [&] {
        backend.stop();
        cleanup_module();
        backend.join_agent_threads();
    };

    // The startup configuration is applied with the agent held off and before the backend
    // receives, so that a refused line stops the daemon without a frame sent or forwarded; the
    // agent is switched on after the last line if the configuration asks for it.
    auto run = [&](uint32_t code, uint8_t* block, bool& found) {
        return backend.call_command(SKI_LLDP_FAMILY, code, block, l2g::mgmt::kBlockSize, found);
    };
    bool enable_after = false;
    auto system = [&](const l2g::mgmt::SystemInfoChange& c) { return l2g::system_info_request(backend, &c); };
    if (!l2g::apply_startup(startup, startup_name, port_names, run, record, enable_after, err, system)) {
        unload();
        return fail(err);
    }
    // The parsed requests are needed only at start-up: given back, with the heap pages they held.
    std::vector<l2g::StartupRequest>().swap(startup);
    std::vector<std::string>().swap(port_names);
    malloc_trim(0);
    if (!backend.start(err)) {
        unload();
        return fail(err);
    }
    if (enable_after) {
        l2g::mgmt::Block on{};
        on[0] = 1;
        bool found = false;
        int32_t result = run(SKI_LLDP_ENABLE_SET, on.data(), found);
        if (!found || result != 0) {
            unload();
            return fail("the agent could not be switched on (result " + std::to_string(result) + ")");
        }
    }
    if (!server.start(err)) {
        unload();
        return fail(err);
    }
    watch.start([&] { return server.replies_by_status(); });
    if (!metrics_listen.empty()) {
        if (!watch.serve(metrics_module, metrics_listen, err)) {
            watch.stop();
            server.stop();
            unload();
            return fail(err);
        }
        l2g::log_printf(LOG_INFO, "metrics at http://%s/metrics", metrics_listen.c_str());
    }
    // SNMP: the same multiplexer and the same audit trail as the socket's clients.
    std::unique_ptr<l2g::snmp::SubagentHandle> subagent;
    if (!opt.agentx.empty()) {
        auto mux = [&backend](uint32_t code, ski_lldp_param_t& b) {
            bool found = false;
            return backend.call_command(SKI_LLDP_FAMILY, code, b.octets, l2g::mgmt::kBlockSize, found);
        };
        l2g::snmp::Source src;
        src.command = mux;
        src.write = [&record, mux](uint32_t code, ski_lldp_param_t& b, const std::string& client) {
            const ski_lldp_param_t sent = b;
            int32_t r = mux(code, b);
            l2g::audit_write(client, SKI_LLDP_FAMILY, code, sent.octets, r, record);
            return r;
        };
        src.applied = [&] {
            std::vector<std::pair<uint32_t, ski_lldp_param_t>> out;
            for (const auto& e : record.snapshot()) {
                ski_lldp_param_t b{};
                std::memcpy(b.octets, e.block.data(), sizeof b.octets);
                out.emplace_back(e.code, b);
            }
            return out;
        };
        src.port_number = [&](uint32_t port) { return backend.port_ifindex(port); };
        // Every stored management address: an in-process agent read the command table lacks.
        src.mgmt_addrs = [](uint32_t port, lldp_mgmt_addr_view_t* out, uint32_t max, uint32_t* count) {
            return lldp_portRemoteMgmtAddr_get(port, 0, out, max, count);
        };
        src.audit = [](const std::string& line) { l2g::log_printf(LOG_NOTICE, "%s", line.c_str()); };
        subagent = snmp.create(l2g::snmp::SubagentOptions{opt.agentx, 2}, std::move(src));
        if (!subagent)
            err = "the SNMP module made no subagent";
        if (!subagent || !subagent->start(err)) {
            watch.stop();
            server.stop();
            unload();
            return fail(err);
        }
    }
    l2g::log_printf(LOG_INFO, "running: %u ports, management socket %s", nports - l2g::kTrunkSlots,
                    opt.socket_path.c_str());
    // The startup configuration is applied and clients are served: a Type=notify unit is up.
    sd_notifyf(0, "READY=1\nSTATUS=%u ports, management socket %s", nports - l2g::kTrunkSlots,
               opt.socket_path.c_str());
    if (opt.debug)
        l2g::log_console(backend.describe().c_str());

    int sig = -1;
    const timespec second{1, 0};
    while (sig < 0) {
        sig = sigtimedwait(&stop_signals, nullptr, &second);
        if (sig < 0 && errno == EAGAIN) {
            server.look_at_neighbors();   // an age counts from when the neighbor was learnt
            watch.look();                 // the mismatch report, evaluated once a second
            give_back_free_heap();
        }
    }
    l2g::log_printf(LOG_INFO, "stopping on signal %d", sig);
    sd_notify(0, "STOPPING=1");
    if (subagent)
        subagent->stop();
    watch.stop();
    server.stop();
    // Switching the agent off sends the shutdown LLDPDUs that tell the neighbors to forget us.
    lldp_enable_set(0);
    unload();
    l2g::log_flush();
    return 0;
}
