// The commands of l2g-lldpctl over a Transport, writing to two streams; main() only parses the
// program's own options and picks the transport.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/render.h"
#include "cli/transport.h"
#include "cmdlang/cmdlang.h"

namespace l2g::ctl {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;       // the agent refused an operation
constexpr int kExitUsage = 2;        // the command line is wrong
constexpr int kExitNoDaemon = 3;     // the command did not reach the agent

class Ctl {
public:
    Ctl(Transport& t, Format f, std::ostream& out, std::ostream& err) : t_(t), format_(f), out_(out), err_(err) {}

    // Runs one command given as words (after the program's options); returns the exit status.
    int run(const std::vector<std::string>& words);
    // Runs the command lines of `in` one by one (blank and comment lines skipped), stopping at the
    // first that fails; its messages are those of the command, the first prefixed "PATH:LINE: ".
    // Returns that command's exit status, 0 when every line succeeded.
    int run_file(std::istream& in, const std::string& path);

    // For watch: how to wait a second and when to stop. By default a real second and the
    // process's SIGINT/SIGTERM flag (watch then installs the handlers that set it).
    std::function<void()> sleep = nullptr;
    std::function<bool()> stop = nullptr;
    // Whether standard output is a terminal: only then are table cells cut to fit the screen.
    bool terminal = false;
    // For watch: the time printed with each event (default: the wall clock, UTC, ISO 8601).
    std::function<std::string()> clock = nullptr;

private:
    struct Failure {};   // a command did not reach the agent; the message has been printed

    int raw(const std::vector<std::string>& words);
    int write_commands(const std::vector<std::string>& words);
    // Warns on stderr about timer settings the agent accepts but that make no sense together.
    void warn_timers(const std::vector<cmdlang::Request>& applied);
    int show(const std::vector<std::string>& words);
    int watch(const std::vector<std::string>& words);
    int update(const std::vector<std::string>& words);
    int get(const std::vector<std::string>& words);
    // Puts the reply to one get request into the document, under the keys show uses.
    void add_reply(Json& doc, const cmdlang::Request& q, const Block& reply);

    int show_neighbors(const std::vector<uint32_t>& ports, bool detail);
    int show_local(const std::vector<uint32_t>& ports);
    int show_statistics(const std::vector<uint32_t>& ports);
    int show_port(const std::vector<uint32_t>& ports);
    int show_config();
    int show_overload(const std::vector<uint32_t>& ports);
    int show_change_time();
    int show_running_config();
    int show_mismatches(const std::vector<uint32_t>& ports);

    // Sends a command; throws Failure when it does not reach the agent.
    int32_t call(uint32_t code, Block& block);
    // The ports of the agent and their names, from the local view of each port.
    const cmdlang::PortResolver& ports();
    std::string port_name(uint32_t p) { return ports().name(p); }
    // The key of port p in an object keyed by port names.
    std::string key_of(const Json& obj, uint32_t p);
    // Prints "error N (NAME): sentence" for a failed request.
    void report_failure(const cmdlang::Request& r, int32_t result);
    std::string failure_sentence(const cmdlang::Request& r, int32_t result);
    int usage(const cmdlang::ParseError& e);
    void emit(const Json& doc, const std::function<void()>& text);

    Transport& t_;
    Format format_;
    std::ostream& out_;
    std::ostream& err_;
    bool have_ports_ = false;
    cmdlang::PortTable ports_;
};

// The process's stop flag, set by SIGINT and SIGTERM once install_stop_handlers() ran.
extern std::atomic<bool> g_stop;
void install_stop_handlers();

}  // namespace l2g::ctl
