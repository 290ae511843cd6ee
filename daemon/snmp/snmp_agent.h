// The AgentX subagent: serves LldpMib to a master agent (net-snmp's snmpd with `master agentx`)
// through net-snmp's agent library.
//
// Every call into the library happens on the subagent's own thread, which waits only in its own
// select(): the agent's threads and the management socket never wait for SNMP. A master that is
// not there yet, or that restarts, is looked for again every ping interval; the library logs
// the failed attempts (to the system log, through the daemon's log) and the daemon runs on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "daemon/snmp/lldp_mib.h"
#include "daemon/snmp/snmp_module.h"

namespace l2g::snmp {

// Built into the SNMP module (snmp_module.h), which the daemon loads for --agentx.
class Subagent final : public SubagentHandle {
public:
    using Options = SubagentOptions;

    Subagent(Options opts, Source source);
    ~Subagent() override;
    Subagent(const Subagent&) = delete;
    Subagent& operator=(const Subagent&) = delete;

    bool start(std::string& err) override;
    void stop() override;

private:
    void run();

    Options opts_;
    LldpMib mib_;
    int stop_fd_ = -1;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace l2g::snmp
