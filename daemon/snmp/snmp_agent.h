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

namespace l2g::snmp {

class Subagent {
public:
    struct Options {
        std::string socket;        // the master's AgentX socket: a path, or any net-snmp address
        int ping_interval_s = 5;   // how often the master is checked for, and looked for again
    };

    // Call while the process has one thread: the library is told to load no MIB files (it needs
    // none, and Debian's few would fill the log with complaints).
    static void prepare_process();

    Subagent(Options opts, Source source);
    ~Subagent();
    Subagent(const Subagent&) = delete;
    Subagent& operator=(const Subagent&) = delete;

    // Starts the thread; false only when the thread or its wake-up descriptor cannot be made.
    bool start(std::string& err);
    // Closes the session with the master and ends the thread. Idempotent.
    void stop();

private:
    void run();

    Options opts_;
    LldpMib mib_;
    int stop_fd_ = -1;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace l2g::snmp
