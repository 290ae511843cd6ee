#include "mgmt/mgmt_io.h"

#include <sys/socket.h>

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

}  // namespace l2g::mgmt
