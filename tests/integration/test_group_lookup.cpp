// The access groups looked up in a group file before the name service is asked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "daemon/group_lookup.h"

namespace {

TEST(GroupLookup, FileNamesTheGroupExactly)
{
    char tmpl[] = "/tmp/l2g-group.XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream f(tmpl);
        f << "root:x:0:\n"
             "lldp-admins:x:1201:alice,bob\n"
             "lldp:x:1202:\n"
             "lldp-read:x:1203:carol\n";
    }
    struct Case {
        const char* name;
        std::optional<gid_t> gid;
    };
    const Case cases[] = {
        {"lldp", 1202}, {"lldp-admins", 1201}, {"lldp-read", 1203}, {"root", 0},
        {"lldp-", std::nullopt},   // a prefix of names is no name
        {"ldp", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(l2g::group_from_file(tmpl, c.name), c.gid) << c.name;
    std::remove(tmpl);
    EXPECT_EQ(l2g::group_from_file(tmpl, "lldp"), std::nullopt);   // an unreadable file names nothing
}

TEST(GroupLookup, LocalGroupsAndTheNameServiceAgree)
{
    // Group 0 is in every group file; a name nobody has is not found either way.
    EXPECT_EQ(l2g::find_group("root"), std::optional<gid_t>(0));
    EXPECT_EQ(l2g::find_group("root", true), std::optional<gid_t>(0));
    EXPECT_EQ(l2g::find_group("l2g-no-such-group-anywhere"), std::nullopt);
    EXPECT_EQ(l2g::find_group("l2g-no-such-group-anywhere", true), std::nullopt);
}

}  // namespace
