#include "mgmt/mgmt_io.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdint>

namespace l2g::mgmt {

bool write_all(int fd, const void* buf, size_t len)
{
    auto* p = static_cast<const uint8_t*>(buf);
    while (len > 0) {
        ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

bool write_all(int fd, const void* head, size_t head_len, const void* payload, size_t payload_len)
{
    iovec iov[2] = {{const_cast<void*>(head), head_len}, {const_cast<void*>(payload), payload_len}};
    size_t n_iov = payload_len > 0 ? 2 : 1;
    iovec* v = iov;
    while (n_iov > 0) {
        msghdr m{};
        m.msg_iov = v;
        m.msg_iovlen = n_iov;
        ssize_t n = ::sendmsg(fd, &m, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        auto left = static_cast<size_t>(n);
        while (n_iov > 0 && left >= v->iov_len) {
            left -= v->iov_len;
            ++v;
            --n_iov;
        }
        if (n_iov > 0) {
            v->iov_base = static_cast<uint8_t*>(v->iov_base) + left;
            v->iov_len -= left;
        }
    }
    return true;
}

}  // namespace l2g::mgmt
