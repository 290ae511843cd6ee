#include "daemon/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace l2g {

void* LoadedModule::symbol(const char* name) const { return handle != nullptr ? ::dlsym(handle, name) : nullptr; }

std::string module_path(const std::string& from_program)
{
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    dir.erase(dir.find_last_of('/') + 1);
    return std::filesystem::path(dir + from_program).lexically_normal().string();
}

bool load_module(const char* option, const char* what, const std::string& from_program, const char* const* entries,
                 LoadedModule& out, std::string& err)
{
    const std::string file = module_path(from_program);
    const std::string opt = option;
    if (::access(file.c_str(), R_OK) != 0) {
        err = opt + " needs the " + what + " module " + file + ": " + std::strerror(errno) +
              " (install it with the daemon, or run without " + opt + ")";
        return false;
    }
    void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* e = ::dlerror();
        err = opt + ": cannot load the " + what + " module: " + std::string(e != nullptr ? e : file);
        return false;
    }
    using VersionFn = const char* (*)();
    auto version = reinterpret_cast<VersionFn>(::dlsym(h, "l2g_module_version"));
    bool complete = version != nullptr;
    for (const char* const* e = entries; complete && *e != nullptr; ++e)
        complete = ::dlsym(h, *e) != nullptr;
    if (!complete) {
        ::dlclose(h);
        err = opt + ": " + file + " is not l2g-lldpd's " + what + " module";
        return false;
    }
    if (std::strcmp(version(), L2G_VERSION) != 0) {
        err = opt + ": the " + what + " module " + file + " is of version " + version() + ", the daemon of " +
              L2G_VERSION;
        ::dlclose(h);
        return false;
    }
    out.handle = h;
    out.path = file;
    return true;
}

}  // namespace l2g
