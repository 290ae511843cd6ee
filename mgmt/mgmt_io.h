// Stream socket output shared by both ends of the management socket.
#pragma once

#include <cstddef>

namespace l2g::mgmt {

// Writes all of buf to a stream socket; false on any error (the peer going away included).
// Shared by the client and the daemon's side of the socket.
bool write_all(int fd, const void* buf, size_t len);

}  // namespace l2g::mgmt
