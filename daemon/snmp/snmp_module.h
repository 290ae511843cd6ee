// The AgentX subagent as a module of its own (snmp.so, see module_loader.h), loaded for
// --agentx only: a daemon without SNMP maps none of net-snmp's libraries (and what they pull
// in: libcrypto, libssl, libperl, Kerberos), about 3.5 MB resident.
//
//   SnmpModule snmp;
//   if (!snmp.load(err)) ...                   // while the process has one thread
//   auto sub = snmp.create(opts, std::move(source));
//   sub->start(err); ... sub->stop();
#pragma once

#include <memory>
#include <string>

#include "daemon/module_loader.h"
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

// The module's entry point (a C name, looked up by dlsym).
using SnmpModuleCreateFn = SubagentHandle* (*)(const SubagentOptions& opts, Source* source);
inline constexpr const char* kModuleCreateSymbol = "l2g_snmp_module_create";

class SnmpModule {
public:
    SnmpModule() = default;
    SnmpModule(const SnmpModule&) = delete;
    SnmpModule& operator=(const SnmpModule&) = delete;

    // Loads the module beside this program. False with a message naming the file when it is
    // missing, cannot be loaded or is from another build.
    bool load(std::string& err);
    // A subagent for the master `opts.socket`; call after load().
    std::unique_ptr<SubagentHandle> create(const SubagentOptions& opts, Source source);

private:
    LoadedModule module_;
    SnmpModuleCreateFn create_ = nullptr;
};

}  // namespace l2g::snmp
