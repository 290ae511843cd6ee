#include "platform/linux/linux_sys.h"

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

namespace l2g {

namespace {

struct RealLinuxSys final : LinuxSys {
    int socket(int domain, int type, int protocol) override { return ::socket(domain, type, protocol); }
    int setsockopt(int fd, int level, int name, const void* value, socklen_t len) override
    {
        return ::setsockopt(fd, level, name, value, len);
    }
    int getsockopt(int fd, int level, int name, void* value, socklen_t* len) override
    {
        return ::getsockopt(fd, level, name, value, len);
    }
    int bind(int fd, const sockaddr* addr, socklen_t len) override { return ::bind(fd, addr, len); }
    ssize_t sendto(int fd, const void* data, size_t len, int flags, const sockaddr* to, socklen_t tolen) override
    {
        return ::sendto(fd, data, len, flags, to, tolen);
    }
    ssize_t recvmsg(int fd, msghdr* msg, int flags) override { return ::recvmsg(fd, msg, flags); }
    int poll(pollfd* fds, nfds_t n, int timeout_ms) override { return ::poll(fds, n, timeout_ms); }
    void* mmap(size_t len, int prot, int flags, int fd) override { return ::mmap(nullptr, len, prot, flags, fd, 0); }
    int munmap(void* addr, size_t len) override { return ::munmap(addr, len); }
    int close(int fd) override { return ::close(fd); }
    int eventfd(unsigned int initval, int flags) override { return ::eventfd(initval, flags); }
    ssize_t write(int fd, const void* data, size_t len) override { return ::write(fd, data, len); }
    int gethostname(char* buf, size_t len) override { return ::gethostname(buf, len); }
    int uname(utsname* u) override { return ::uname(u); }
    bool query_mac_phy(const std::string& ifname, MacPhyInfo& out) override { return l2g::query_mac_phy(ifname, out); }
    bool dump_links(std::vector<IfInfo>& out, std::string& err) override { return Rtnl::dump_links(out, err); }
    bool dump_addrs(std::vector<AddrInfo>& out, std::string& err) override { return Rtnl::dump_addrs(out, err); }
};

}  // namespace

LinuxSys& linux_sys_real()
{
    static RealLinuxSys sys;
    return sys;
}

}  // namespace l2g
