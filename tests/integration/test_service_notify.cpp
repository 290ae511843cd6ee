// Messages to the service manager: where NOTIFY_SOCKET points (a path or an abstract name) the
// state arrives as one datagram, octet for octet; without a usable NOTIFY_SOCKET nothing is sent.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "daemon/service_notify.h"

namespace {

// A datagram socket bound at `name` ('@' first: abstract); the next datagram, or "" after 1 s.
class Listener {
public:
    explicit Listener(const std::string& name)
    {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, name.data(), name.size());
        if (name[0] == '@')
            a.sun_path[0] = '\0';
        const auto len = socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + (name[0] == '@' ? 0 : 1));
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0;
    }
    ~Listener() { close(fd_); }
    bool ok() const { return ok_; }
    std::string next()
    {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 1000) != 1)
            return "";
        char buf[512];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, size_t(n)) : "";
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

TEST(ServiceNotify, StateArrivesAtAPathOrAnAbstractName)
{
    char tmpl[] = "/tmp/l2g-notify.XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string names[] = {dir + "/notify", "@l2g-notify-" + std::to_string(getpid())};
    for (const auto& name : names) {
        Listener l(name);
        ASSERT_TRUE(l.ok()) << name;
        setenv("NOTIFY_SOCKET", name.c_str(), 1);
        EXPECT_TRUE(l2g::service_notify("READY=1\nSTATUS=8 ports")) << name;
        EXPECT_EQ(l.next(), "READY=1\nSTATUS=8 ports") << name;
    }
    unsetenv("NOTIFY_SOCKET");
    unlink(names[0].c_str());
    rmdir(dir.c_str());
}

TEST(ServiceNotify, NothingIsSentWithoutAUsableSocket)
{
    unsetenv("NOTIFY_SOCKET");
    EXPECT_FALSE(l2g::service_notify("READY=1"));
    for (const char* bad : {"", "relative/path", "@", "/nonexistent-dir-l2g/notify"}) {
        setenv("NOTIFY_SOCKET", bad, 1);
        EXPECT_FALSE(l2g::service_notify("READY=1")) << bad;
    }
    setenv("NOTIFY_SOCKET", ("/" + std::string(200, 'x')).c_str(), 1);   // longer than a socket path
    EXPECT_FALSE(l2g::service_notify("READY=1"));
    unsetenv("NOTIFY_SOCKET");
}

}  // namespace
