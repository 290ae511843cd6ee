#include "daemon/snmp/snmp_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace l2g::snmp {

std::string SnmpModule::default_path()
{
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return std::string(L2G_SNMP_MODULE_FROM_PROGRAM);
    std::string dir(exe, static_cast<size_t>(n));
    dir.erase(dir.find_last_of('/') + 1);
    return std::filesystem::path(dir + L2G_SNMP_MODULE_FROM_PROGRAM).lexically_normal().string();
}

bool SnmpModule::load(std::string& err, const std::string& path)
{
    const std::string file = path.empty() ? default_path() : path;
    // net-snmp loads no MIB files (it needs none, and Debian's few would fill the log with
    // complaints); set before the library starts, while the process has one thread.
    ::setenv("MIBS", "", 1);
    if (::access(file.c_str(), R_OK) != 0) {
        err = "--agentx needs the SNMP module " + file + ": " + std::strerror(errno) +
              " (install it with the daemon, or run without --agentx)";
        return false;
    }
    void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* e = ::dlerror();
        err = "--agentx: cannot load the SNMP module: " + std::string(e != nullptr ? e : file);
        return false;
    }
    auto version = reinterpret_cast<SnmpModuleVersionFn>(::dlsym(h, kModuleVersionSymbol));
    auto create = reinterpret_cast<SnmpModuleCreateFn>(::dlsym(h, kModuleCreateSymbol));
    if (version == nullptr || create == nullptr) {
        ::dlclose(h);
        err = "--agentx: " + file + " is not an SNMP module of l2g-lldpd";
        return false;
    }
    if (std::strcmp(version(), L2G_VERSION) != 0) {
        err = "--agentx: the SNMP module " + file + " is of version " + version() + ", the daemon of " + L2G_VERSION;
        ::dlclose(h);
        return false;
    }
    handle_ = h;
    create_ = create;
    return true;
}

std::unique_ptr<SubagentHandle> SnmpModule::create(const SubagentOptions& opts, Source source)
{
    if (create_ == nullptr)
        return nullptr;
    return std::unique_ptr<SubagentHandle>(create_(opts, &source));
}

}  // namespace l2g::snmp
