// Frames seen on an interface inside a network namespace: a child process joins the namespace,
// reads every frame of the interface from a packet socket and appends it to a file (a 4-octet
// length, then the octets), until it is stopped.
#pragma once

#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "netns_fixture.h"

namespace l2gtest {

// Sends one frame out of `ifname` in `ns` from a child process.
inline bool send_frame(const Netns& ns, const std::string& ifname, const std::vector<uint8_t>& frame)
{
    pid_t pid = fork();
    if (pid == 0) {
        int nsfd = ::open(("/run/netns/" + ns.name()).c_str(), O_RDONLY | O_CLOEXEC);
        if (nsfd < 0 || setns(nsfd, CLONE_NEWNET) != 0)
            _exit(1);
        int fd = socket(AF_PACKET, SOCK_RAW, 0);
        sockaddr_ll sll{};
        sll.sll_family = AF_PACKET;
        sll.sll_ifindex = static_cast<int>(if_nametoindex(ifname.c_str()));
        sll.sll_halen = 6;
        if (fd < 0 || sll.sll_ifindex == 0)
            _exit(2);
        bool ok = sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&sll), sizeof sll) ==
                  static_cast<ssize_t>(frame.size());
        _exit(ok ? 0 : 3);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}


class Capture {
public:
    Capture(const Netns& ns, const std::string& ifname, std::string file) : file_(std::move(file))
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            int nsfd = ::open(("/run/netns/" + ns.name()).c_str(), O_RDONLY | O_CLOEXEC);
            if (nsfd < 0 || setns(nsfd, CLONE_NEWNET) != 0)
                _exit(1);
            int fd = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
            sockaddr_ll sll{};
            sll.sll_family = AF_PACKET;
            sll.sll_protocol = htons(ETH_P_ALL);
            sll.sll_ifindex = static_cast<int>(if_nametoindex(ifname.c_str()));
            if (fd < 0 || sll.sll_ifindex == 0 || bind(fd, reinterpret_cast<sockaddr*>(&sll), sizeof sll) != 0)
                _exit(2);
            // Tags the kernel took off come back from the auxiliary data.
            int one = 1;
            setsockopt(fd, SOL_PACKET, PACKET_AUXDATA, &one, sizeof one);
            FILE* out = std::fopen(file_.c_str(), "wb");
            if (out == nullptr)
                _exit(3);
            (void)!write(ready[1], "r", 1);
            ::close(ready[1]);
            std::vector<uint8_t> buf(65536);
            for (;;) {
                char cbuf[CMSG_SPACE(sizeof(tpacket_auxdata))];
                iovec iov{buf.data() + 4, buf.size() - 4};
                msghdr msg{};
                msg.msg_iov = &iov;
                msg.msg_iovlen = 1;
                msg.msg_control = cbuf;
                msg.msg_controllen = sizeof cbuf;
                ssize_t n = recvmsg(fd, &msg, 0);
                if (n < 14)
                    continue;
                std::vector<uint8_t> f(buf.begin() + 4, buf.begin() + 4 + n);
                for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                    if (c->cmsg_level != SOL_PACKET || c->cmsg_type != PACKET_AUXDATA)
                        continue;
                    auto* aux = reinterpret_cast<tpacket_auxdata*>(CMSG_DATA(c));
                    if (aux->tp_status & TP_STATUS_VLAN_VALID) {
                        uint16_t tpid = (aux->tp_status & TP_STATUS_VLAN_TPID_VALID) ? aux->tp_vlan_tpid : 0x8100;
                        uint16_t tci = aux->tp_vlan_tci;
                        f.insert(f.begin() + 12, {uint8_t(tpid >> 8), uint8_t(tpid), uint8_t(tci >> 8), uint8_t(tci)});
                    }
                }
                uint32_t len = static_cast<uint32_t>(f.size());
                std::fwrite(&len, 4, 1, out);
                std::fwrite(f.data(), 1, f.size(), out);
                std::fflush(out);
            }
        }
        ::close(ready[1]);
        char c = 0;
        ok_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~Capture() { stop(); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    bool ok() const { return ok_; }
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    // Every frame captured so far.
    std::vector<std::vector<uint8_t>> frames() const
    {
        std::vector<std::vector<uint8_t>> out;
        std::string data = read_file(file_);
        size_t at = 0;
        while (at + 4 <= data.size()) {
            uint32_t len = 0;
            std::memcpy(&len, data.data() + at, 4);
            if (at + 4 + len > data.size())
                break;
            out.emplace_back(data.begin() + at + 4, data.begin() + at + 4 + len);
            at += 4 + len;
        }
        return out;
    }
    // The LLDP frames (to 01-80-C2-00-00-0E) whose source MAC is `mac` ("02:00:5e:00:53:01");
    // the host's own traffic (IPv6 neighbor discovery) is left out.
    std::vector<std::vector<uint8_t>> frames_from(const std::string& mac) const
    {
        static const uint8_t kLldp[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
        uint8_t m[6] = {};
        std::sscanf(mac.c_str(), "%hhx:%hhx:%hhx:%hhx:%hhx:%hhx", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
        std::vector<std::vector<uint8_t>> out;
        for (auto& f : frames())
            if (f.size() >= 12 && std::memcmp(f.data(), kLldp, 6) == 0 && std::memcmp(f.data() + 6, m, 6) == 0)
                out.push_back(f);
        return out;
    }

private:
    std::string file_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

}  // namespace l2gtest
