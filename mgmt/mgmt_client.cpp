#include "mgmt/mgmt_client.h"

#include "mgmt/mgmt_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace l2g::mgmt {

namespace {

// Reads exactly len octets, waiting at most timeout_ms for each piece. Returns 1 on success,
// 0 when the peer closed first, -1 on error or timeout (errno set).
int read_exact(int fd, void* buf, size_t len, int timeout_ms)
{
    auto* p = static_cast<uint8_t*>(buf);
    while (len > 0) {
        pollfd pfd{fd, POLLIN, 0};
        int r = ::poll(&pfd, 1, timeout_ms);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0) {
            errno = ETIMEDOUT;
            return -1;
        }
        if (r < 0)
            return -1;
        ssize_t n = ::recv(fd, p, len, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            return 0;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return 1;
}

}  // namespace

const char* status_text(Status s)
{
    switch (s) {
    case Status::kOk: return "ok";
    case Status::kRefused: return "permission denied by the daemon";
    case Status::kMalformed: return "the daemon rejected the request as malformed";
    case Status::kUnknownFamily: return "no handler for this command family";
    case Status::kUnavailable: return "the daemon is not ready";
    }
    return "unknown reply status";
}

Client::~Client() { close(); }

void Client::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool Client::fail(std::string message)
{
    error_ = std::move(message);
    close();
    return false;
}

bool Client::connect(const std::string& path)
{
    close();
    path_ = path;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return fail("socket path is empty or too long: " + path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return fail(std::string("socket: ") + std::strerror(errno));
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int e = errno;
        std::string hint;
        if (e == ENOENT || e == ECONNREFUSED)
            hint = " (is l2g-lldpd running?)";
        else if (e == EACCES || e == EPERM)
            hint = " (not allowed: root or the daemon's group is needed)";
        return fail("cannot connect to " + path + ": " + std::strerror(e) + hint);
    }
    return true;
}

bool Client::transact(Kind kind, const void* payload, uint32_t length, std::vector<uint8_t>& reply)
{
    if (fd_ < 0)
        return fail("not connected");
    RequestHeader h{kMagic, kVersion, static_cast<uint16_t>(kind), length};
    if (!write_all(fd_, &h, sizeof h, payload, length))
        return fail("cannot send to " + path_ + ": " + std::strerror(errno));
    ReplyHeader rh{};
    int r = read_exact(fd_, &rh, sizeof rh, timeout_ms_);
    if (r == 0)
        return fail("the daemon closed the connection without a reply");
    if (r < 0)
        return fail(std::string("no reply from the daemon: ") + std::strerror(errno));
    // A refusal may come before the daemon has read which kind of request this is.
    bool refused_early = rh.status != static_cast<int32_t>(Status::kOk) && rh.length == 0;
    if (rh.magic != kMagic || rh.version != kVersion || (rh.kind != static_cast<uint16_t>(kind) && !refused_early))
        return fail("the daemon's reply is not understood (different version?)");
    if (rh.length > kMaxReplyPayload)
        return fail("the daemon's reply is too long");
    reply.resize(rh.length);
    if (rh.length > 0) {
        r = read_exact(fd_, reply.data(), rh.length, timeout_ms_);
        if (r <= 0)
            return fail("the daemon's reply was cut short");
    }
    last_status_ = static_cast<Status>(rh.status);
    if (last_status_ != Status::kOk) {
        error_ = status_text(last_status_);
        if (last_status_ == Status::kMalformed)
            close();
        return false;
    }
    return true;
}

bool Client::command(uint32_t code, const Block& block, CommandResult& out, uint32_t family)
{
    CommandRequest req{};
    req.family = family;
    req.code = code;
    std::memcpy(req.block, block.data(), kBlockSize);
    std::vector<uint8_t> reply;
    if (!transact(Kind::kCommand, &req, sizeof req, reply))
        return false;
    if (reply.size() != kWriteReplyLength && reply.size() != sizeof(CommandReply))
        return fail("the daemon's command reply has a wrong length");
    std::memcpy(&out.result, reply.data(), sizeof out.result);
    out.has_block = reply.size() == sizeof(CommandReply);
    if (out.has_block)
        std::memcpy(out.block.data(), reply.data() + offsetof(CommandReply, block), kBlockSize);
    return true;
}

bool Client::config_record(std::vector<ConfigCommand>& out)
{
    std::vector<uint8_t> reply;
    if (!transact(Kind::kConfigRecord, nullptr, 0, reply))
        return false;
    ConfigRecordHead head{};
    if (reply.size() < sizeof head)
        return fail("the daemon's config record is cut short");
    std::memcpy(&head, reply.data(), sizeof head);
    if (head.count > kConfigRecordMax || reply.size() != sizeof head + size_t{head.count} * sizeof(ConfigEntry))
        return fail("the daemon's config record has a wrong length");
    out.clear();
    out.reserve(head.count);
    const uint8_t* p = reply.data() + sizeof head;
    for (uint32_t i = 0; i < head.count; ++i, p += sizeof(ConfigEntry)) {
        ConfigCommand c;
        std::memcpy(&c.code, p, sizeof c.code);
        std::memcpy(c.block.data(), p + offsetof(ConfigEntry, block), kBlockSize);
        out.push_back(c);
    }
    return true;
}

bool Client::poe_requests(std::vector<PoeRequest>& out)
{
    std::vector<uint8_t> reply;
    if (!transact(Kind::kPoeRequests, nullptr, 0, reply))
        return false;
    PoeRequestsHead head{};
    if (reply.size() < sizeof head)
        return fail("the daemon's power request list is cut short");
    std::memcpy(&head, reply.data(), sizeof head);
    if (head.count > 256 || reply.size() != sizeof head + size_t{head.count} * sizeof(PoeRequest))
        return fail("the daemon's power request list has a wrong length");
    out.resize(head.count);
    if (head.count > 0)
        std::memcpy(out.data(), reply.data() + sizeof head, head.count * sizeof(PoeRequest));
    for (auto& r : out)
        r.port_name[sizeof r.port_name - 1] = '\0';
    return true;
}

bool Client::mismatches(std::vector<MismatchRecord>& out)
{
    std::vector<uint8_t> reply;
    if (!transact(Kind::kMismatches, nullptr, 0, reply))
        return false;
    MismatchesHead head{};
    if (reply.size() < sizeof head)
        return fail("the daemon's mismatch list is cut short");
    std::memcpy(&head, reply.data(), sizeof head);
    if (head.count > kMismatchesMax || reply.size() != sizeof head + size_t{head.count} * sizeof(MismatchRecord))
        return fail("the daemon's mismatch list has a wrong length");
    out.resize(head.count);
    if (head.count > 0)
        std::memcpy(out.data(), reply.data() + sizeof head, head.count * sizeof(MismatchRecord));
    for (auto& r : out) {
        r.port_name[sizeof r.port_name - 1] = '\0';
        r.local[sizeof r.local - 1] = '\0';
        r.neighbor[sizeof r.neighbor - 1] = '\0';
    }
    return true;
}

bool Client::neighbor_ages(std::vector<NeighborAge>& out)
{
    std::vector<uint8_t> reply;
    if (!transact(Kind::kNeighborAges, nullptr, 0, reply))
        return false;
    NeighborAgesHead head{};
    if (reply.size() < sizeof head)
        return fail("the daemon's neighbor ages are cut short");
    std::memcpy(&head, reply.data(), sizeof head);
    if (head.count > kNeighborAgesMax || reply.size() != sizeof head + size_t{head.count} * sizeof(NeighborAge))
        return fail("the daemon's neighbor ages have a wrong length");
    out.resize(head.count);
    if (head.count > 0)
        std::memcpy(out.data(), reply.data() + sizeof head, head.count * sizeof(NeighborAge));
    return true;
}

bool Client::neighbors(std::vector<NeighborRecord>& out, NeighborsHead& head)
{
    std::vector<uint8_t> reply;
    if (!transact(Kind::kNeighbors, nullptr, 0, reply))
        return false;
    if (reply.size() < sizeof head)
        return fail("the daemon's neighbor list is cut short");
    std::memcpy(&head, reply.data(), sizeof head);
    if (head.count > kNeighborsMax || reply.size() != sizeof head + size_t{head.count} * sizeof(NeighborRecord))
        return fail("the daemon's neighbor list has a wrong length");
    out.resize(head.count);
    if (head.count > 0)
        std::memcpy(static_cast<void*>(out.data()), reply.data() + sizeof head, head.count * sizeof(NeighborRecord));
    return true;
}

bool Client::port_names(std::vector<std::string>& out)
{
    std::vector<uint8_t> reply;
    if (!transact(Kind::kPortNames, nullptr, 0, reply))
        return false;
    PortNamesHead head{};
    if (reply.size() < sizeof head)
        return fail("the daemon's port name list is cut short");
    std::memcpy(&head, reply.data(), sizeof head);
    if (head.count > kPortNamesMax || reply.size() != sizeof head + size_t{head.count} * sizeof(PortName))
        return fail("the daemon's port name list has a wrong length");
    out.clear();
    out.reserve(head.count);
    const uint8_t* p = reply.data() + sizeof head;
    for (uint32_t i = 0; i < head.count; ++i, p += sizeof(PortName)) {
        const char* name = reinterpret_cast<const char*>(p);
        size_t n = 0;
        while (n < sizeof(PortName::name) && name[n] != '\0')
            ++n;
        out.emplace_back(name, n);
    }
    return true;
}

bool Client::system_info(const SystemInfoChange* change, SystemInfo& out)
{
    std::vector<uint8_t> reply;
    if (!transact(Kind::kSystemInfo, change, change ? sizeof *change : 0, reply))
        return false;
    if (reply.size() != sizeof out)
        return fail("the daemon's system information has a wrong length");
    std::memcpy(&out, reply.data(), sizeof out);
    for (char* t : {out.name, out.description, out.location})
        t[kSystemTextSize - 1] = '\0';
    return true;
}

bool Client::update(const UpdateRequest& ports)
{
    std::vector<uint8_t> reply;
    if (!transact(Kind::kUpdate, &ports, sizeof ports, reply))
        return false;
    return reply.empty() || fail("the daemon's reply to an update has a payload");
}

bool Client::rx_drops(std::vector<RxDrop>& out)
{
    std::vector<uint8_t> reply;
    if (!transact(Kind::kRxDrops, nullptr, 0, reply))
        return false;
    RxDropsHead head{};
    if (reply.size() < sizeof head)
        return fail("the daemon's drop counts are cut short");
    std::memcpy(&head, reply.data(), sizeof head);
    if (head.count > kRxDropsMax || reply.size() != sizeof head + size_t{head.count} * sizeof(RxDrop))
        return fail("the daemon's drop counts have a wrong length");
    out.resize(head.count);
    if (head.count > 0)
        std::memcpy(out.data(), reply.data() + sizeof head, head.count * sizeof(RxDrop));
    return true;
}

}  // namespace l2g::mgmt
