// The AgentX subagent as a module of its own (snmp.so), loaded for --agentx only: a daemon
// without SNMP maps none of net-snmp's libraries (and what they pull in: libcrypto, libssl,
// libperl, Kerberos), about 3 MB resident.
//
// The module is found relative to the daemon's program, at the path the install gives it
// (kModuleFromProgram: lib/<arch>/l2g-lldp/snmp.so beside sbin/), so that an installed daemon
// and one in the build tree each load their own. It must come from the same build: the
// subagent's options and its Source cross the boundary as C++ objects.
//
//   SnmpModule snmp;
//   if (!snmp.load(err)) ...                   // while the process has one thread
//   auto sub = snmp.create(opts, std::move(source));
//   sub->start(err); ... sub->stop();
#pragma once

#include <memory>
#include <string>

#include "daemon/snmp/lldp_mib.h"

namespace l2g::snmp {

struct SubagentOptions {
    std::string socket;        // the master's AgentX socket: a path, or any net-snmp address
    int ping_interval_s = 5;   // how often the master is checked for, and looked for again
};

// What the daemon holds of a running subagent.
class SubagentHandle {
public:
    virtual ~SubagentHandle() = default;
    // Starts the subagent's thread; false only when the thread or its wake-up descriptor cannot
    // be made.
    virtual bool start(std::string& err) = 0;
    // Closes the session with the master and ends the thread. Idempotent.
    virtual void stop() = 0;
};

// The module's entry points (C names, looked up by dlsym).
extern "C" {
using SnmpModuleVersionFn = const char* (*)();
using SnmpModuleCreateFn = SubagentHandle* (*)(const SubagentOptions& opts, Source* source);
}
inline constexpr const char* kModuleVersionSymbol = "l2g_snmp_module_version";
inline constexpr const char* kModuleCreateSymbol = "l2g_snmp_module_create";

class SnmpModule {
public:
    SnmpModule() = default;
    SnmpModule(const SnmpModule&) = delete;
    SnmpModule& operator=(const SnmpModule&) = delete;

    // Loads the module at `path` (empty: the one beside this program). False with a message
    // naming the file when it is missing, cannot be loaded or is from another version.
    bool load(std::string& err, const std::string& path = "");
    // A subagent for the master `opts.socket`; call after load().
    std::unique_ptr<SubagentHandle> create(const SubagentOptions& opts, Source source);

    // The module's path for the running program.
    static std::string default_path();

private:
    void* handle_ = nullptr;   // never closed: the library's exit handlers run at exit
    SnmpModuleCreateFn create_ = nullptr;
};

}  // namespace l2g::snmp
