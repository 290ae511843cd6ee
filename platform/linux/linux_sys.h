// The Linux backend's system calls behind one small interface, so that port resolution, link
// handling and frame handling run in unit tests against a fake (no root, no interfaces).
//
// Every member has the meaning and the result convention of the call it is named after
// (-1 and errno on failure where the call sets errno). The real implementation forwards to the C
// library; it holds no state and may be shared by every backend of the process.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/utsname.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/linux_ethtool.h"
#include "platform/linux/linux_netlink.h"

namespace l2g {

struct LinuxSys {
    virtual ~LinuxSys() = default;

    // Packet sockets.
    virtual int socket(int domain, int type, int protocol) = 0;
    virtual int setsockopt(int fd, int level, int name, const void* value, socklen_t len) = 0;
    virtual int getsockopt(int fd, int level, int name, void* value, socklen_t* len) = 0;
    virtual int bind(int fd, const sockaddr* addr, socklen_t len) = 0;
    virtual ssize_t sendto(int fd, const void* data, size_t len, int flags, const sockaddr* to, socklen_t tolen) = 0;
    virtual ssize_t recvmsg(int fd, msghdr* msg, int flags) = 0;
    virtual int poll(pollfd* fds, nfds_t n, int timeout_ms) = 0;
    virtual void* mmap(size_t len, int prot, int flags, int fd) = 0;   // at no fixed address, offset 0
    virtual int munmap(void* addr, size_t len) = 0;
    virtual int close(int fd) = 0;
    // The wakeup descriptor of the backend's threads.
    virtual int eventfd(unsigned int initval, int flags) = 0;
    virtual ssize_t write(int fd, const void* data, size_t len) = 0;

    // Host data.
    virtual int gethostname(char* buf, size_t len) = 0;
    virtual int uname(utsname* u) = 0;
    // MAC/PHY data from the driver (the ethtool ioctls); false (and zeros) when it reports none.
    virtual bool query_mac_phy(const std::string& ifname, MacPhyInfo& out) = 0;
    // One-shot rtnetlink dumps of the host's links and IPv4 addresses.
    virtual bool dump_links(std::vector<IfInfo>& out, std::string& err) = 0;
    virtual bool dump_addrs(std::vector<AddrInfo>& out, std::string& err) = 0;
};

// The C library's calls.
LinuxSys& linux_sys_real();

}  // namespace l2g
