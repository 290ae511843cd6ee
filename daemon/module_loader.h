// The daemon's optional parts (SNMP, metrics) are modules: shared objects loaded only when their
// option asks for them, so that a daemon without them maps none of their libraries. A module
// lies at a fixed path relative to the program's folder (the same in the install and in the
// build tree), comes from the same build (C++ objects cross the boundary; each module exports
// l2g_module_version, checked against the program's) and is never unloaded.
//
//   LoadedModule m;
//   if (!load_module("--agentx", "SNMP", L2G_SNMP_MODULE_FROM_PROGRAM, m, err)) return fail(err);
//   auto create = m.entry<CreateFn>("l2g_snmp_module_create");
#pragma once

#include <string>

namespace l2g {

struct LoadedModule {
    void* handle = nullptr;
    std::string path;

    void* symbol(const char* name) const;
    template <typename Fn>
    Fn entry(const char* name) const
    {
        return reinterpret_cast<Fn>(symbol(name));
    }
};

// The path of a module `from_program` (relative to the running program's folder), normalised.
std::string module_path(const std::string& from_program);

// Loads the module that `option` needs (`what` names it in messages: "SNMP", "metrics") and
// checks that it is this build's and has every entry point in `entries` (nullptr-terminated).
// False with a message naming the file otherwise. Call while the process has one thread.
bool load_module(const char* option, const char* what, const std::string& from_program, const char* const* entries,
                 LoadedModule& out, std::string& err);

}  // namespace l2g
