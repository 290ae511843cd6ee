#include "daemon/mgmt_server.h"

#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "api/lldp_display.h"
#include "mgmt/mgmt_check.h"
#include "mgmt/mgmt_io.h"
#include "platform/linux/linux_log.h"
#include "ski/ski_lldp.h"

namespace l2g {

using namespace mgmt;

const char* command_name(uint32_t code)
{
    const ski_lldp_cmd_info_t* c = ski_lldp_cmd_find(code);
    return c ? c->name : "unknown";
}

void audit_write(const std::string& client, uint32_t family, uint32_t code, const uint8_t* sent, int32_t result,
                 ConfigRecord& record)
{
    log_printf(LOG_NOTICE, "audit: %s command %s (0x%04X) result %d", client.c_str(), command_name(code), code, result);
    // The record keeps what the agent took; the block as sent, not as the agent left it.
    if (result == 0 && family == kLldpFamily && ski_lldp_cmd_find(code) != nullptr && !record.note(code, sent))
        log_printf(LOG_WARNING, "the configuration record is full; show running-config is incomplete");
}

namespace {

bool reply(int fd, Kind kind, Status status, const void* payload, uint32_t length)
{
    ReplyHeader h{kMagic, kVersion, static_cast<uint16_t>(kind), static_cast<int32_t>(status), length};
    return write_all(fd, &h, sizeof h) && (length == 0 || write_all(fd, payload, length));
}

}  // namespace

MgmtServer::MgmtServer(std::string path, AccessPolicy policy, Hooks hooks, ConfigRecord& record)
    : path_(std::move(path)), policy_(policy), hooks_(std::move(hooks)), record_(record)
{
}

MgmtServer::~MgmtServer() { stop(); }

bool MgmtServer::answer(int fd, Kind kind, Status status, const void* payload, uint32_t length)
{
    const auto i = static_cast<size_t>(status);
    if (i < kStatusCount)
        replies_[i].fetch_add(1, std::memory_order_relaxed);
    return reply(fd, kind, status, payload, length);
}

std::vector<std::pair<std::string, uint64_t>> MgmtServer::replies_by_status() const
{
    static constexpr const char* kNames[kStatusCount] = {"ok", "refused", "malformed", "unknown_family",
                                                         "unavailable"};
    std::vector<std::pair<std::string, uint64_t>> out;
    for (size_t i = 0; i < kStatusCount; ++i)
        out.emplace_back(kNames[i], replies_[i].load(std::memory_order_relaxed));
    return out;
}

bool MgmtServer::start(std::string& err)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path_.empty() || path_.size() >= sizeof addr.sun_path) {
        err = "socket path is empty or too long: " + path_;
        return false;
    }
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);

    // A socket file left by a daemon that died may be replaced; anything else at the path, or a
    // daemon that still answers there, is not ours to remove.
    struct stat st{};
    if (lstat(path_.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            err = path_ + " exists and is not a socket";
            return false;
        }
        int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool alive = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (probe >= 0)
            ::close(probe);
        if (alive) {
            err = path_ + " is in use by another daemon";
            return false;
        }
        ::unlink(path_.c_str());
    }

    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) {
        err = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // Created without any access for others, so there is no moment in which it is open to all.
    mode_t old = umask(0177);
    int r = ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    if (r != 0) {
        err = "cannot bind " + path_ + ": " + std::strerror(errno);
        return false;
    }
    gid_t group = policy_.admin_gid.value_or(0);
    if (chown(path_.c_str(), 0, group) != 0 && geteuid() == 0) {
        err = "cannot set the owner of " + path_ + ": " + std::strerror(errno);
        return false;
    }
    // Mode bits admit root and the admin group. A separate read group cannot be admitted by
    // them as well, so with one configured the file is opened to everyone and the credentials
    // check below is what keeps others out.
    mode_t mode = 0660;
    if (policy_.read_gid && policy_.read_gid != policy_.admin_gid)
        mode = 0666;
    if (chmod(path_.c_str(), mode) != 0) {
        err = "cannot set the mode of " + path_ + ": " + std::strerror(errno);
        return false;
    }
    if (::listen(listen_fd_, 64) != 0) {
        err = std::string("listen: ") + std::strerror(errno);
        return false;
    }
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0) {
        err = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    running_ = true;
    accept_thread_ = std::thread([this] { accept_loop(); });
    return true;
}

void MgmtServer::stop()
{
    if (running_.exchange(false)) {
        uint64_t one = 1;
        if (::write(stop_fd_, &one, sizeof one) < 0)
            log_printf(LOG_WARNING, "cannot wake the management threads: %s", std::strerror(errno));
        if (accept_thread_.joinable())
            accept_thread_.join();
        reap(true);
        ::unlink(path_.c_str());
    }
    if (listen_fd_ >= 0)
        ::close(listen_fd_);
    if (stop_fd_ >= 0)
        ::close(stop_fd_);
    listen_fd_ = stop_fd_ = -1;
}

// Joins the client threads that have finished (all of them when `all`), so that a long run
// with many short connections keeps no dead threads and their stacks.
void MgmtServer::reap(bool all)
{
    std::list<std::unique_ptr<ClientThread>> finished;
    {
        std::lock_guard lk(mu_);
        for (auto it = client_threads_.begin(); it != client_threads_.end();) {
            if (all || (*it)->done.load()) {
                finished.push_back(std::move(*it));
                it = client_threads_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished)
        if (c->thread.joinable())
            c->thread.join();
}

void MgmtServer::accept_loop()
{
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    while (running_.load()) {
        int r = ::poll(fds, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || fds[1].revents)
            return;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (clients_.load() >= kMaxClients) {
            log_printf(LOG_WARNING, "audit: refused a client: too many connections");
            ::close(fd);
            continue;
        }
        reap(false);
        ++clients_;
        auto c = std::make_unique<ClientThread>();
        ClientThread* raw = c.get();
        std::lock_guard lk(mu_);
        client_threads_.push_back(std::move(c));
        raw->thread = std::thread([this, fd, raw] {
            serve(fd);
            ::close(fd);
            --clients_;
            raw->done = true;
        });
    }
}

int MgmtServer::read_exact(int fd, void* buf, size_t len, int first_timeout_ms)
{
    auto* p = static_cast<uint8_t*>(buf);
    int timeout = first_timeout_ms;
    size_t got = 0;
    while (got < len) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        int r = ::poll(fds, 2, timeout);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || fds[1].revents)
            return -1;
        ssize_t n = ::recv(fd, p + got, len - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return got == 0 && n == 0 ? 0 : -1;
        got += static_cast<size_t>(n);
        timeout = kPartTimeoutMs;
    }
    return 1;
}

void MgmtServer::serve(int fd)
{
    Peer peer;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        log_printf(LOG_WARNING, "audit: refused a client whose credentials cannot be read");
        return;
    }
    peer.uid = cred.uid;
    peer.gid = cred.gid;
    peer.pid = cred.pid;
    // The groups the client process had when it connected, not what the group file says now.
    std::vector<gid_t> groups(64);
    socklen_t glen = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
    if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &glen) != 0 && errno == ERANGE) {
        groups.resize(glen / sizeof(gid_t) + 1);
        glen = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
        if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &glen) != 0)
            glen = 0;
    }
    groups.resize(glen / sizeof(gid_t));
    peer.groups = groups;
    peer.access = access_for(peer.uid, peer.gid, peer.groups, policy_);
    if (peer.access == Access::kNone) {
        // Told why, then dropped: nothing this client sends is read.
        log_printf(LOG_WARNING, "audit: refused uid=%u pid=%d: not root and not in the daemon's groups",
                   static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid));
        answer(fd, Kind::kCommand, Status::kRefused, nullptr, 0);
        return;
    }
    while (running_.load() && handle_one(fd, peer)) {
    }
}

void MgmtServer::note_neighbor(uint32_t code, int32_t result, const uint8_t* block)
{
    if (code != SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET || result != 0)
        return;
    uint32_t port = 0;
    std::memcpy(&port, block + SKI_LLDP_OFF_PORT, sizeof port);
    display_entry_t d;
    std::memcpy(&d, block + SKI_LLDP_OFF_REMOTE_VIEW, sizeof d);
    const auto wall = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    ages_.observe(port, d, NeighborAges::Clock::now(), static_cast<uint64_t>(wall.count()));
}

bool MgmtServer::handle_one(int fd, const Peer& peer)
{
    RequestHeader h{};
    int r = read_exact(fd, &h, sizeof h, kIdleTimeoutMs);
    if (r == 0)
        return false;   // the client is done
    auto refuse_malformed = [&](const char* why, uint16_t kind) {
        log_printf(LOG_WARNING, "audit: refused uid=%u pid=%d: malformed request (%s)", static_cast<unsigned>(peer.uid),
                   static_cast<int>(peer.pid), why);
        answer(fd, static_cast<Kind>(kind), Status::kMalformed, nullptr, 0);
        return false;
    };
    if (r < 0)
        return refuse_malformed("short header", 0);
    if (const char* why = header_fault(h))
        return refuse_malformed(why, h.kind);

    auto payload = std::make_unique<uint8_t[]>(kMaxRequestPayload);
    if (h.length > 0 && read_exact(fd, payload.get(), h.length, kPartTimeoutMs) != 1)
        return refuse_malformed("short payload", h.kind);

    if (const char* why = request_fault(h))
        return refuse_malformed(why, h.kind);

    switch (static_cast<Kind>(h.kind)) {
    case Kind::kCommand: {
        CommandRequest req;
        std::memcpy(&req, payload.get(), sizeof req);
        bool write = !is_read_code(req.code);
        if (!command_allowed(req.code, peer.access)) {
            log_printf(LOG_WARNING, "audit: refused uid=%u pid=%d command %s (0x%04X): %s access only",
                       static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid), command_name(req.code), req.code,
                       access_text(peer.access));
            return answer(fd, Kind::kCommand, Status::kRefused, nullptr, 0);
        }
        CommandReply rep{};
        std::memcpy(rep.block, req.block, kBlockSize);
        bool found = false;
        rep.result = hooks_.command(req.family, req.code, rep.block, found);
        if (found && req.family == kLldpFamily)
            note_neighbor(req.code, rep.result, rep.block);
        if (!found) {
            log_printf(LOG_WARNING, "audit: refused uid=%u pid=%d command family %u: no such family",
                       static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid), req.family);
            return answer(fd, Kind::kCommand, Status::kUnknownFamily, nullptr, 0);
        }
        if (write) {
            audit_write("uid=" + std::to_string(peer.uid) + " pid=" + std::to_string(peer.pid), req.family, req.code,
                        req.block, rep.result, record_);
            return answer(fd, Kind::kCommand, Status::kOk, &rep, kWriteReplyLength);
        }
        return answer(fd, Kind::kCommand, Status::kOk, &rep, sizeof rep);
    }
    case Kind::kConfigRecord: {
        auto entries = record_.snapshot();
        std::vector<uint8_t> out(sizeof(ConfigRecordHead) + entries.size() * sizeof(ConfigEntry));
        ConfigRecordHead head{static_cast<uint32_t>(entries.size())};
        std::memcpy(out.data(), &head, sizeof head);
        uint8_t* p = out.data() + sizeof head;
        for (const auto& e : entries) {
            std::memcpy(p, &e.code, sizeof e.code);
            std::memcpy(p + offsetof(ConfigEntry, block), e.block.data(), kBlockSize);
            p += sizeof(ConfigEntry);
        }
        return answer(fd, Kind::kConfigRecord, Status::kOk, out.data(), static_cast<uint32_t>(out.size()));
    }
    case Kind::kPoeRequests: {
        auto list = hooks_.poe_requests ? hooks_.poe_requests() : std::vector<PoeRequest>{};
        std::vector<uint8_t> out(sizeof(PoeRequestsHead) + list.size() * sizeof(PoeRequest));
        PoeRequestsHead head{static_cast<uint32_t>(list.size())};
        std::memcpy(out.data(), &head, sizeof head);
        if (!list.empty())
            std::memcpy(out.data() + sizeof head, list.data(), list.size() * sizeof(PoeRequest));
        return answer(fd, Kind::kPoeRequests, Status::kOk, out.data(), static_cast<uint32_t>(out.size()));
    }
    case Kind::kMismatches: {
        auto list = hooks_.mismatches ? hooks_.mismatches() : std::vector<MismatchRecord>{};
        if (list.size() > kMismatchesMax)
            list.resize(kMismatchesMax);
        std::vector<uint8_t> out(sizeof(MismatchesHead) + list.size() * sizeof(MismatchRecord));
        MismatchesHead head{static_cast<uint32_t>(list.size())};
        std::memcpy(out.data(), &head, sizeof head);
        if (!list.empty())
            std::memcpy(out.data() + sizeof head, list.data(), list.size() * sizeof(MismatchRecord));
        return answer(fd, Kind::kMismatches, Status::kOk, out.data(), static_cast<uint32_t>(out.size()));
    }
    case Kind::kNeighborAges: {
        // Every port's neighbor view, up to the first port the agent refuses.
        for (uint32_t port = 0; port < kNeighborAgesMax; ++port) {
            std::vector<uint8_t> block(kBlockSize);
            std::memcpy(block.data() + SKI_LLDP_OFF_PORT, &port, sizeof port);
            bool found = false;
            const int32_t result = hooks_.command(kLldpFamily, SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, block.data(), found);
            if (!found || result != 0)
                break;
            note_neighbor(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, result, block.data());
        }
        auto list = ages_.ages(NeighborAges::Clock::now());
        std::vector<uint8_t> out(sizeof(NeighborAgesHead) + list.size() * sizeof(NeighborAge));
        NeighborAgesHead head{static_cast<uint32_t>(list.size())};
        std::memcpy(out.data(), &head, sizeof head);
        if (!list.empty())
            std::memcpy(out.data() + sizeof head, list.data(), list.size() * sizeof(NeighborAge));
        return reply(fd, Kind::kNeighborAges, Status::kOk, out.data(), static_cast<uint32_t>(out.size()));
    }
    }
    return refuse_malformed("unknown request kind", h.kind);
}

}  // namespace l2g
