#include "daemon/group_lookup.h"

#include <grp.h>

#include <cstdio>
#include <cstring>

namespace l2g {

std::optional<gid_t> group_from_file(const char* file, const std::string& name)
{
    std::FILE* f = std::fopen(file, "re");
    if (f == nullptr)
        return std::nullopt;
    std::optional<gid_t> out;
    while (group* g = fgetgrent(f)) {
        if (g->gr_name != nullptr && name == g->gr_name) {
            out = g->gr_gid;
            break;
        }
    }
    std::fclose(f);
    return out;
}

std::optional<gid_t> find_group(const std::string& name, bool file_only)
{
    if (auto gid = group_from_file("/etc/group", name))
        return gid;
    if (file_only)
        return std::nullopt;
    if (group* g = getgrnam(name.c_str()))
        return g->gr_gid;
    return std::nullopt;
}

}  // namespace l2g
