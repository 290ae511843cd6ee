// Group names to IDs for the socket's access groups, from the group file where it names them, so
// that a daemon whose groups are local loads no name service modules (the C library reads the
// group file itself; a module such as systemd's is loaded only for a name the file lacks).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace l2g {

// The group's ID from `file` (the format of /etc/group); nothing when the file cannot be read or
// does not name it.
std::optional<gid_t> group_from_file(const char* file, const std::string& name);

// From /etc/group, else, unless `file_only`, from the name service (getgrnam).
std::optional<gid_t> find_group(const std::string& name, bool file_only = false);

}  // namespace l2g
