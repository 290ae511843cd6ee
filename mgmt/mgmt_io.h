// Stream socket output shared by both ends of the management socket.
#pragma once

#include <cstddef>

namespace l2g::mgmt {

// Writes all of buf to a stream socket; false on any error (the peer going away included).
// Shared by the client and the daemon's side of the socket.
bool write_all(int fd, const void* buf, size_t len);

// Sends a header and its payload as one message (one system call unless the socket takes only
// part of it), so that the peer wakes once per message. Same result as write_all.
bool write_all(int fd, const void* head, size_t head_len, const void* payload, size_t payload_len);

}  // namespace l2g::mgmt
