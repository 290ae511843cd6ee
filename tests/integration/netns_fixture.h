// Network namespaces, veth pairs and daemons for the integration tests. Everything a test
// creates here is removed by the destructors, in reverse order, also when the test fails; the
// stage script removes whatever a crashed test left behind by its name prefix.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mgmt/mgmt_client.h"
#include "proto/lldp/lldp_view.h"
#include "ski/ski_lldp.h"

namespace l2gtest {

using namespace std::chrono_literals;

// Runs a shell command; returns its exit status.
inline int sh(const std::string& cmd)
{
    int r = std::system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

// Runs a shell command and returns its standard output.
inline std::string capture(const std::string& cmd)
{
    std::string out;
    FILE* f = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (f == nullptr)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    pclose(f);
    return out;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return pred();
}

// The prefix of every namespace name of this run (the stage script sets it to clean up).
inline std::string ns_prefix()
{
    const char* p = std::getenv("L2G_NETNS_PREFIX");
    return p && *p ? p : "l2gt" + std::to_string(getpid()) + "-";
}

// Why the namespace tests cannot run here, or empty when they can.
inline std::string netns_unavailable()
{
    if (geteuid() != 0)
        return "needs root (network namespaces and raw sockets)";
    std::string probe = ns_prefix() + "probe";
    if (sh("ip netns add " + probe) != 0)
        return "cannot create network namespaces here";
    sh("ip netns del " + probe);
    return "";
}

// Under CI=true a test that cannot run fails rather than skips: a CI run must not pass on what
// it did not run.
inline bool ci_run()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

#define L2G_REQUIRE_NETNS()                                            \
    do {                                                               \
        std::string why_ = ::l2gtest::netns_unavailable();             \
        if (!why_.empty()) {                                           \
            if (::l2gtest::ci_run())                                   \
                GTEST_FAIL() << why_ << " (CI=true: cannot be skipped)"; \
            GTEST_SKIP() << why_;                                      \
        }                                                              \
    } while (0)

class Netns {
public:
    explicit Netns(const std::string& tag) : name_(ns_prefix() + tag)
    {
        sh("ip netns del " + name_);   // a leftover of an earlier run with the same prefix
        ok_ = sh("ip netns add " + name_) == 0;
        if (ok_)
            sh(exec("ip link set lo up"));
    }
    ~Netns()
    {
        if (ok_)
            sh("ip netns del " + name_);
    }
    Netns(const Netns&) = delete;
    Netns& operator=(const Netns&) = delete;

    bool ok() const { return ok_; }
    const std::string& name() const { return name_; }
    std::string exec(const std::string& cmd) const { return "ip netns exec " + name_ + " " + cmd; }
    int run(const std::string& cmd) const { return sh(exec(cmd)); }

private:
    std::string name_;
    bool ok_ = false;
};

// A veth pair with one end in each namespace, both up.
inline bool veth(const Netns& a, const std::string& if_a, const Netns& b, const std::string& if_b,
                 const std::string& mac_a = "", const std::string& mac_b = "")
{
    std::string cmd = "ip link add " + if_a + " netns " + a.name() + (mac_a.empty() ? "" : " address " + mac_a) +
                      " type veth peer name " + if_b + " netns " + b.name() +
                      (mac_b.empty() ? "" : " address " + mac_b);
    return sh(cmd) == 0 && a.run("ip link set " + if_a + " up") == 0 && b.run("ip link set " + if_b + " up") == 0;
}

// The switch namespace ("s") and its peer ("p"), joined by `ports` veth pairs s<i> - p<i>.
inline ::testing::AssertionResult switch_and_peer(std::unique_ptr<Netns>& ns, std::unique_ptr<Netns>& peer,
                                                  int ports = 1)
{
    ns = std::make_unique<Netns>("s");
    peer = std::make_unique<Netns>("p");
    if (!ns->ok() || !peer->ok())
        return ::testing::AssertionFailure() << "cannot make the namespaces";
    for (int i = 0; i < ports; ++i)
        if (!veth(*ns, "s" + std::to_string(i), *peer, "p" + std::to_string(i)))
            return ::testing::AssertionFailure() << "cannot join s" << i << " to p" << i;
    return ::testing::AssertionSuccess();
}

// A temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/l2g-it.XXXXXX";
        char* d = mkdtemp(tmpl);
        path_ = d ? d : "";
        // lldpcli drops privileges before it connects to lldpd's socket in here.
        chmod(path_.c_str(), 0711);
    }
    ~TempDir()
    {
        if (!path_.empty() && path_.rfind("/tmp/l2g-it.", 0) == 0)
            sh("rm -rf '" + path_ + "'");
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(file(name)) << text;
        return file(name);
    }

private:
    std::string path_;
};

// A process started inside a namespace (setns in the child, so the PID is the program's own),
// stopped by its PID with SIGTERM, then SIGKILL.
class Proc {
public:
    // own_hostname: the program gets a host name namespace of its own (a test may rename it
    // without touching the machine's name).
    Proc(const Netns& ns, const std::vector<std::string>& argv, const std::string& log, bool own_hostname = false)
    {
        pid_ = fork();
        if (pid_ == 0) {
            int nsfd = ::open(("/run/netns/" + ns.name()).c_str(), O_RDONLY | O_CLOEXEC);
            if (nsfd < 0 || setns(nsfd, CLONE_NEWNET) != 0)
                _exit(126);
            if (own_hostname && (unshare(CLONE_NEWUTS) != 0 || sethostname("l2g-before", 10) != 0))
                _exit(125);
            int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            if (in >= 0)
                dup2(in, 0);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Proc() { stop(); }
    Proc(const Proc&) = delete;
    Proc& operator=(const Proc&) = delete;

    pid_t pid() const { return pid_; }
    bool running()
    {
        if (pid_ <= 0 || exited_)
            return false;
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            exited_ = true;
            status_ = st;
            return false;
        }
        return true;
    }
    // Exit status once it has ended (-1 while running or when killed by a signal).
    int exit_code()
    {
        running();
        return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    bool wait_exit(std::chrono::milliseconds timeout)
    {
        return wait_until([&] { return !running(); }, timeout);
    }
    // Also stops the children it started (a privilege-separated daemon's worker).
    void stop()
    {
        if (pid_ <= 0 || !running())
            return;
        std::vector<pid_t> kids = children();
        kill(pid_, SIGTERM);
        if (!wait_exit(5s)) {
            kill(pid_, SIGKILL);
            wait_exit(2s);
        }
        for (pid_t k : kids)
            if (kill(k, 0) == 0)
                kill(k, SIGKILL);
    }

private:
    std::vector<pid_t> children() const
    {
        std::vector<pid_t> out;
        std::istringstream in(read_file("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children"));
        pid_t p;
        while (in >> p)
            out.push_back(p);
        return out;
    }

    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

inline std::string lldpd_binary()
{
#ifdef L2G_LLDPD_PATH
    return L2G_LLDPD_PATH;
#else
    return "l2g-lldpd";
#endif
}

// One l2g-lldpd in a namespace with its own socket, log and platform file.
class Daemon {
public:
    Daemon(const Netns& ns, const TempDir& dir, const std::string& tag, const std::string& platform_toml,
           std::vector<std::string> extra = {}, bool own_hostname = false)
        : socket_(dir.file(tag + ".sock")), log_(dir.file(tag + ".log"))
    {
        std::vector<std::string> argv = {lldpd_binary(), "--foreground", "--socket", socket_};
        if (!platform_toml.empty())
            argv.insert(argv.end(), {"--platform", dir.write(tag + ".toml", platform_toml)});
        argv.insert(argv.end(), extra.begin(), extra.end());
        proc_ = std::make_unique<Proc>(ns, argv, log_, own_hostname);
    }

    // A sanitizer report from the daemon fails the test that ran it, whatever the test checked.
    ~Daemon()
    {
        proc_->stop();
        std::string text = log();
        for (const char* marker : {"ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error:"})
            if (text.find(marker) != std::string::npos)
                ADD_FAILURE() << "l2g-lldpd reported a " << marker << " problem:\n" << text;
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    // Waits until the socket answers.
    bool ready(std::chrono::milliseconds timeout = 10s)
    {
        return wait_until(
            [&] {
                l2g::mgmt::Client c;
                l2g::mgmt::CommandResult r;
                return proc_->running() && c.connect(socket_) && c.command(SKI_LLDP_ENABLE_GET, {}, r);
            },
            timeout);
    }

    // One command; result in `out`. False when it did not reach the agent.
    bool command(uint32_t code, const l2g::mgmt::Block& block, l2g::mgmt::CommandResult& out)
    {
        l2g::mgmt::Client c;
        return c.connect(socket_) && c.command(code, block, out);
    }

    // The neighbor view of a port; false when the command failed.
    bool neighbor(uint32_t port, display_entry_t& d)
    {
        l2g::mgmt::Block b{};
        std::memcpy(b.data(), &port, 4);
        l2g::mgmt::CommandResult r;
        if (!command(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, b, r) || r.result != 0 || !r.has_block)
            return false;
        std::memcpy(&d, r.block.data() + SKI_LLDP_OFF_REMOTE_VIEW, sizeof d);
        return true;
    }
    bool has_neighbor(uint32_t port)
    {
        display_entry_t d{};
        return neighbor(port, d) && d.chassis_subtype != 0;
    }

    bool set_port_mode(uint32_t port, uint8_t mode)
    {
        l2g::mgmt::Block b{};
        b[0] = mode;
        std::memcpy(b.data() + 4, &port, 4);
        l2g::mgmt::CommandResult r;
        return command(SKI_LLDP_PORT_SET, b, r) && r.result == 0;
    }

    Proc& proc() { return *proc_; }
    const std::string& socket() const { return socket_; }
    std::string log() const { return read_file(log_); }

private:
    std::string socket_;
    std::string log_;
    std::unique_ptr<Proc> proc_;
};

inline std::string mac_of(const Netns& ns, const std::string& ifname)
{
    std::string out = capture(ns.exec("cat /sys/class/net/" + ifname + "/address"));
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// What the built-in configuration does for port 0, with a 2-second interval (time to live 8 s)
// so that a frame lost while the other end starts is sent again soon.
constexpr const char* kFastStartup =
    "raw 0x5002 --u8 0=3 --u32 4=0\n"
    "raw 0x5008 --u32 0=0 --hex 4=0101010101010101\n"
    "raw 0x5009 --u32 0=0 --u32 4=1\n"
    "raw 0x5004 --u32 0=2\n"
    "raw 0x5001 --u32 0=1\n";
constexpr uint16_t kFastTtl = 8;

}  // namespace l2gtest
