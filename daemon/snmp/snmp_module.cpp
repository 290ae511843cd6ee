#include "daemon/snmp/snmp_module.h"

#include <cstdlib>

namespace l2g::snmp {

bool SnmpModule::load(std::string& err)
{
    // net-snmp loads no MIB files (it needs none, and Debian's few would fill the log with
    // complaints); set before the library starts, while the process has one thread.
    ::setenv("MIBS", "", 1);
    static const char* const kEntries[] = {kModuleCreateSymbol, nullptr};
    if (!load_module("--agentx", "SNMP", L2G_SNMP_MODULE_FROM_PROGRAM, kEntries, module_, err))
        return false;
    create_ = module_.entry<SnmpModuleCreateFn>(kModuleCreateSymbol);
    return true;
}

std::unique_ptr<SubagentHandle> SnmpModule::create(const SubagentOptions& opts, Source source)
{
    if (create_ == nullptr)
        return nullptr;
    return std::unique_ptr<SubagentHandle>(create_(opts, &source));
}

}  // namespace l2g::snmp
