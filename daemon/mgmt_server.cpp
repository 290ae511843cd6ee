#include "daemon/mgmt_server.h"

#include <grp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "api/lldp_display.h"
#include "mgmt/mgmt_check.h"
#include "platform/linux/linux_log.h"
#include "ski/ski_lldp.h"

namespace l2g {

using namespace mgmt;

const char* command_name(uint32_t code)
{
    const ski_lldp_cmd_info_t* c = ski_lldp_cmd_find(code);
    return c ? c->name : "unknown";
}

std::string command_words(uint32_t code, const uint8_t* block)
{
    const ski_lldp_cmd_info_t* c = ski_lldp_cmd_find(code);
    if (c == nullptr) {
        char raw[16];
        std::snprintf(raw, sizeof raw, "raw 0x%04X", code);
        return raw;
    }
    uint32_t target = 0;
    if (c->target != SKI_LLDP_TARGET_AGENT)
        std::memcpy(&target, block + c->target_off, sizeof target);
    const std::string group = c->cli_group;
    // "configure port" takes its ports before the word; clear and get after it.
    if (c->target == SKI_LLDP_TARGET_PORT && group == "configure port")
        return group + " " + std::to_string(target) + " " + c->cli_word;
    if (c->target == SKI_LLDP_TARGET_AGENT)
        return group + " " + c->cli_word;
    return group + " " + c->cli_word + " " + std::to_string(target);
}

void audit_write(const std::string& client, uint32_t family, uint32_t code, const uint8_t* sent, int32_t result,
                 ConfigRecord& record)
{
    log_printf(LOG_NOTICE, "audit: %s command %s (0x%04X) result %d (%s)", client.c_str(), command_name(code), code,
               result, command_words(code, sent).c_str());
    // The record keeps what the agent took; the block as sent, not as the agent left it.
    if (result == 0 && family == kLldpFamily && ski_lldp_cmd_find(code) != nullptr && !record.note(code, sent))
        log_printf(LOG_WARNING, "the configuration record is full; show running-config is incomplete");
}

namespace {

// The neighbor views of the ports that have a neighbor, read with the multiplexer's own commands
// port by port, so that the reply holds what those commands return; `seen` gets each neighbor
// view read.
std::vector<uint8_t> neighbors_reply(const MgmtServer::Hooks& hooks, uint32_t nports,
                                     const std::function<void(const uint8_t* block)>& seen)
{
    nports = std::min(nports, kNeighborsMax);
    NeighborsHead head{};
    std::vector<uint8_t> out(sizeof head);
    alignas(display_entry_t) uint8_t block[kBlockSize];
    auto read = [&](uint32_t code, uint32_t port) {
        std::memset(block, 0, sizeof block);
        std::memcpy(block + SKI_LLDP_OFF_PORT, &port, sizeof port);
        bool found = false;
        int32_t r = hooks.command(kLldpFamily, code, block, found);
        return found ? r : -1;
    };
    for (uint32_t p = 0; p < nports; ++p) {
        if (int32_t r = read(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, p); r != 0) {
            head = NeighborsHead{0, r, p, 0};
            out.resize(sizeof head);
            break;
        }
        seen(block);
        const auto* d = reinterpret_cast<const display_entry_t*>(block + SKI_LLDP_OFF_REMOTE_VIEW);
        if (d->chassis_subtype == 0 && d->port_subtype == 0)
            continue;
        const size_t at = out.size();
        out.resize(at + sizeof(NeighborRecord));
        NeighborRecord rec_head{};
        rec_head.port = p;
        rec_head.age = kNoAge;
        std::memcpy(out.data() + at, &rec_head, offsetof(NeighborRecord, remote));
        std::memcpy(out.data() + at + offsetof(NeighborRecord, remote), d, sizeof(display_entry_t));
        uint8_t* med = out.data() + at + offsetof(NeighborRecord, med);
        if (read(SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, p) == 0)
            std::memcpy(med, block + SKI_LLDP_OFF_REMOTE_VIEW, sizeof(display_med_entry_t));
        else
            std::memset(med, 0, sizeof(display_med_entry_t));
        ++head.count;
    }
    std::memcpy(out.data(), &head, sizeof head);
    return out;
}

}  // namespace

MgmtServer::MgmtServer(std::string path, AccessPolicy policy, Hooks hooks, ConfigRecord& record)
    : path_(std::move(path)), policy_(policy), hooks_(std::move(hooks)), record_(record)
{
}

MgmtServer::~MgmtServer() { stop(); }

void MgmtServer::count(Status status)
{
    const auto i = static_cast<size_t>(status);
    if (i < kStatusCount)
        replies_[i].fetch_add(1, std::memory_order_relaxed);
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

bool MgmtServer::claim(std::string& err)
{
    if (claimed_)
        return true;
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

    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
    claimed_ = true;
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
    if (::listen(listen_fd_, kBacklog) != 0) {
        err = std::string("listen: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool MgmtServer::start(std::string& err)
{
    if (!claim(err))
        return false;
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0) {
        err = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_fd_ < 0) {
        err = std::string("epoll: ") + std::strerror(errno);
        return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listen_fd_;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &ev);
    ev.data.fd = stop_fd_;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, stop_fd_, &ev);
    running_ = true;
    thread_ = std::thread([this] { loop(); });
    return true;
}

void RefusalLog::refused(uid_t uid, pid_t pid, const std::string& what, std::chrono::steady_clock::time_point now)
{
    auto [it, fresh] = entries_.try_emplace({uid, what});
    Entry& e = it->second;
    e.last_pid = pid;
    if (!fresh && now - e.since < interval_) {
        ++e.suppressed;
        return;
    }
    if (!fresh && e.suppressed > 0)
        ++e.suppressed;   // this one is counted in the line for the interval before
    write(uid, what, e);
    e.since = now;
}

void RefusalLog::flush(std::chrono::steady_clock::time_point now)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        if (now - e.since >= interval_ && e.suppressed > 0) {
            write(it->first.first, it->first.second, e);
            e.since = now;
        }
        if (now - e.since >= 2 * interval_)
            it = entries_.erase(it);
        else
            ++it;
    }
}

void RefusalLog::write(uid_t uid, const std::string& what, Entry& e)
{
    if (e.suppressed == 0)
        log_printf(LOG_WARNING, "audit: refused uid=%u pid=%d%s", static_cast<unsigned>(uid),
                   static_cast<int>(e.last_pid), what.c_str());
    else
        log_printf(LOG_WARNING, "audit: refused uid=%u pid=%d%s (%llu times in the last %lld s)",
                   static_cast<unsigned>(uid), static_cast<int>(e.last_pid), what.c_str(),
                   static_cast<unsigned long long>(e.suppressed),
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(interval_).count()));
    e.suppressed = 0;
}

struct MgmtServer::Conn {
    int fd = -1;
    Peer peer;
    bool privileged = false;            // root or the admin group: may use the reserved share
    std::vector<uint8_t> in;            // the request being read: header, then payload
    size_t got = 0;
    std::vector<uint8_t> out;           // the reply being written
    size_t sent = 0;
    bool close_after = false;           // the reply is the last thing on this connection
    bool writing = false;               // waiting until the socket takes more of the reply
    Clock::time_point idle_since;       // since when nothing is asked or answered
    Clock::time_point deadline;         // of the request being read or the reply being written
};

void MgmtServer::stop()
{
    if (running_.exchange(false)) {
        uint64_t one = 1;
        if (::write(stop_fd_, &one, sizeof one) < 0)
            log_printf(LOG_WARNING, "cannot wake the management thread: %s", std::strerror(errno));
        if (thread_.joinable())
            thread_.join();
    }
    if (claimed_)
        ::unlink(path_.c_str());
    claimed_ = false;
    for (auto& [fd, c] : conns_)
        ::close(fd);
    conns_.clear();
    for (auto& [fd, deadline] : lingering_)
        ::close(fd);
    lingering_.clear();
    per_uid_.clear();
    unprivileged_ = 0;
    for (int* fd : {&listen_fd_, &stop_fd_, &epoll_fd_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool MgmtServer::under_pressure() const
{
    return !accepting_ || conns_.size() >= static_cast<size_t>(kPressureConnections);
}

void MgmtServer::loop()
{
    epoll_event evs[64];
    Clock::time_point last_sweep = Clock::now();
    while (running_.load()) {
        int n = ::epoll_wait(epoll_fd_, evs, 64, sweep_due() ? kSweepMs : -1);
        if (n < 0 && errno != EINTR) {
            log_printf(LOG_ERR, "management socket: epoll_wait: %s", std::strerror(errno));
            return;
        }
        const Clock::time_point now = Clock::now();
        for (int i = 0; i < n; ++i) {
            const int fd = evs[i].data.fd;
            if (fd == stop_fd_)
                return;
            if (fd == listen_fd_) {
                accept_some(now);
                continue;
            }
            auto it = conns_.find(fd);
            if (it == conns_.end()) {
                drain_refused(fd);
                continue;
            }
            if (it->second->writing)
                on_writable(*it->second, now);
            else
                on_readable(*it->second, now);
        }
        if (now - last_sweep >= std::chrono::milliseconds(kSweepMs)) {
            sweep(now);
            last_sweep = now;
        }
    }
}

namespace {

// A list reply: its head (the count) and then the records, as the protocol lays them out.
template <class Head, class Rec>
std::vector<uint8_t> list_payload(const std::vector<Rec>& list)
{
    static_assert(sizeof(Head) == sizeof(uint32_t) && std::is_trivially_copyable_v<Rec>);
    std::vector<uint8_t> out(sizeof(Head) + list.size() * sizeof(Rec));
    const Head head{static_cast<uint32_t>(list.size())};
    std::memcpy(out.data(), &head, sizeof head);
    if (!list.empty())
        std::memcpy(out.data() + sizeof head, list.data(), list.size() * sizeof(Rec));
    return out;
}

// The refusal that ends a connection, sent without waiting: a client that does not read it
// only loses it.
void send_status(int fd, Kind kind, Status status)
{
    ReplyHeader h{kMagic, kVersion, static_cast<uint16_t>(kind), static_cast<int32_t>(status), 0};
    ssize_t n = ::send(fd, &h, sizeof h, MSG_DONTWAIT | MSG_NOSIGNAL);
    (void)n;
}

}  // namespace

// A refused client is told so and then dropped. Its request may still be on the way: the
// connection stays open (what it sends is read and thrown away) until the client closes it or
// a second has passed, so that the client reads the refusal rather than a broken pipe. Past
// kMaxLingering of them, as in a flood, they are closed at once.
void MgmtServer::send_refusal(int fd, Clock::time_point now)
{
    send_status(fd, Kind::kCommand, Status::kRefused);
    count(Status::kRefused);
    if (lingering_.size() >= static_cast<size_t>(kMaxLingering)) {
        ::close(fd);
        return;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
        ::close(fd);
        return;
    }
    lingering_[fd] = now + std::chrono::seconds(1);
}

void MgmtServer::drain_refused(int fd)
{
    auto it = lingering_.find(fd);
    if (it == lingering_.end())
        return;
    char scratch[4096];
    ssize_t n;
    while ((n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT)) > 0) {
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        ::close(fd);
        lingering_.erase(it);
    }
}

void MgmtServer::refuse(const Peer& peer, const std::string& what)
{
    refusals_.refused(peer.uid, peer.pid, what, Clock::now());
}

void MgmtServer::watch(Conn& c, bool want_write)
{
    if (c.writing == want_write)
        return;
    epoll_event ev{};
    ev.events = want_write ? EPOLLOUT : EPOLLIN;
    ev.data.fd = c.fd;
    epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, c.fd, &ev);
    c.writing = want_write;
}

void MgmtServer::close_conn(int fd)
{
    auto it = conns_.find(fd);
    if (it == conns_.end())
        return;
    const Conn& c = *it->second;
    if (c.peer.uid != 0) {
        auto u = per_uid_.find(c.peer.uid);
        if (u != per_uid_.end() && --u->second <= 0)
            per_uid_.erase(u);
    }
    if (!c.privileged)
        --unprivileged_;
    ::close(fd);   // also takes it out of the epoll set
    conns_.erase(it);
    if (!accepting_ && conns_.size() < static_cast<size_t>(kMaxConnections)) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = listen_fd_;
        epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, listen_fd_, &ev);
        accepting_ = true;
    }
}

void MgmtServer::accept_some(Clock::time_point now)
{
    // A bounded batch each round, so that a flood of connections leaves the served clients their turn.
    for (int i = 0; i < 64 && accepting_; ++i) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: the clients wait in the backlog; the sweep tries again.
                log_printf(LOG_WARNING, "management socket: cannot accept: %s", std::strerror(errno));
                epoll_event ev{};
                ev.data.fd = listen_fd_;
                epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, listen_fd_, &ev);
                accepting_ = false;
            }
            return;
        }
        Peer peer;
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
            log_printf(LOG_WARNING, "audit: refused a client whose credentials cannot be read");
            ::close(fd);
            continue;
        }
        peer.uid = cred.uid;
        peer.gid = cred.gid;
        peer.pid = cred.pid;
        // The groups the client process had when it connected, not what the group file says now.
        std::vector<gid_t> groups(64);
        socklen_t glen = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
        if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &glen) != 0) {
            if (errno == ERANGE) {
                groups.resize(glen / sizeof(gid_t) + 1);
                glen = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
                if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &glen) != 0)
                    glen = 0;
            } else {
                glen = 0;
            }
        }
        groups.resize(glen / sizeof(gid_t));
        peer.groups = std::move(groups);
        peer.access = access_for(peer.uid, peer.gid, peer.groups, policy_);
        if (peer.access == Access::kNone) {
            // Told why, then dropped: nothing this client sends is read.
            refuse(peer, ": not root and not in the daemon's groups");
            send_refusal(fd, now);
            continue;
        }
        const bool privileged = peer.uid == 0 || peer.access == Access::kWrite;
        if (peer.uid != 0 && per_uid_.count(peer.uid) && per_uid_[peer.uid] >= kPerUserConnections) {
            refuse(peer, ": too many connections (at most " + std::to_string(kPerUserConnections) + " per user)");
            send_refusal(fd, now);
            continue;
        }
        if (!privileged && unprivileged_ >= kMaxConnections - kReservedConnections) {
            refuse(peer, ": too many connections of the read group");
            send_refusal(fd, now);
            continue;
        }
        auto c = std::make_unique<Conn>();
        c->fd = fd;
        c->privileged = privileged;
        c->in.resize(sizeof(RequestHeader) + kMaxRequestPayload);
        c->idle_since = now;
        if (peer.uid != 0)
            ++per_uid_[peer.uid];
        if (!privileged)
            ++unprivileged_;
        c->peer = std::move(peer);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
        conns_.emplace(fd, std::move(c));
        if (conns_.size() >= static_cast<size_t>(kMaxConnections)) {
            // Full: whoever connects now waits in the backlog until a connection ends.
            epoll_event off{};
            off.data.fd = listen_fd_;
            epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, listen_fd_, &off);
            accepting_ = false;
        }
    }
}

void MgmtServer::on_readable(Conn& c, Clock::time_point now)
{
    constexpr size_t kHead = sizeof(RequestHeader);
    auto malformed = [&](const char* why, uint16_t kind) {
        refuse(c.peer, std::string(": malformed request (") + why + ")");
        reply(c, static_cast<Kind>(kind), Status::kMalformed, nullptr, 0);
        c.close_after = true;
        c.deadline = now + std::chrono::milliseconds(kReplyTimeoutMs);
        on_writable(c, now);
    };
    // Only what the current request needs is read, so the next one waits in the socket until
    // this one is answered.
    for (;;) {
        RequestHeader h{};
        size_t want = kHead;
        if (c.got >= kHead) {
            std::memcpy(&h, c.in.data(), kHead);
            want += h.length;
        }
        if (c.got == want) {
            c.got = 0;
            if (!handle_one(c, h, c.in.data() + kHead))
                c.close_after = true;
            c.deadline = now + std::chrono::milliseconds(kReplyTimeoutMs);
            on_writable(c, now);
            return;
        }
        ssize_t n = ::recv(c.fd, c.in.data() + c.got, want - c.got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            if (n == 0 && c.got > 0)
                malformed(c.got < kHead ? "short header" : "short payload", h.kind);
            else
                close_conn(c.fd);   // the client is done
            return;
        }
        if (c.got == 0)
            c.deadline = now + std::chrono::milliseconds(kRequestTimeoutMs);
        c.got += static_cast<size_t>(n);
        if (c.got == kHead) {
            std::memcpy(&h, c.in.data(), kHead);
            if (const char* why = header_fault(h))
                return malformed(why, h.kind);
        }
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

void MgmtServer::on_writable(Conn& c, Clock::time_point now)
{
    while (c.sent < c.out.size()) {
        ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            watch(c, true);
            return;
        }
        if (n <= 0) {
            close_conn(c.fd);
            return;
        }
        c.sent += static_cast<size_t>(n);
    }
    c.out.clear();
    c.sent = 0;
    if (c.close_after) {
        close_conn(c.fd);
        return;
    }
    watch(c, false);
    c.idle_since = now;
}

bool MgmtServer::sweep_due() const
{
    return !conns_.empty() || !lingering_.empty() || !accepting_ || !refusals_.empty();
}

void MgmtServer::sweep(Clock::time_point now)
{
    refusals_.flush(now);
    for (auto it = lingering_.begin(); it != lingering_.end();) {
        if (now >= it->second) {
            ::close(it->first);
            it = lingering_.erase(it);
        } else {
            ++it;
        }
    }
    if (!accepting_ && conns_.size() < static_cast<size_t>(kMaxConnections)) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = listen_fd_;
        epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, listen_fd_, &ev);
        accepting_ = true;
    }
    // Under pressure the read group's idle connections go first: they are what could lock out
    // root and the admin group, whose clients keep the full idle time.
    const auto idle = std::chrono::milliseconds(kIdleTimeoutMs);
    const auto busy_idle = std::chrono::milliseconds(under_pressure() ? kBusyIdleTimeoutMs : kIdleTimeoutMs);
    std::vector<int> idle_fds, late_requests, late_replies;
    for (const auto& [fd, c] : conns_) {
        if (!c->out.empty()) {
            if (now >= c->deadline)
                late_replies.push_back(fd);
        } else if (c->got > 0) {
            if (now >= c->deadline)
                late_requests.push_back(fd);
        } else if (now - c->idle_since >= (c->privileged ? idle : busy_idle)) {
            idle_fds.push_back(fd);
        }
    }
    for (int fd : late_requests) {
        Conn& c = *conns_.at(fd);
        uint16_t kind = 0;
        if (c.got >= sizeof(RequestHeader))
            std::memcpy(&kind, c.in.data() + offsetof(RequestHeader, kind), sizeof kind);
        refuse(c.peer, ": malformed request (not sent whole within " + std::to_string(kRequestTimeoutMs / 1000) + " s)");
        send_status(fd, static_cast<Kind>(kind), Status::kMalformed);
        count(Status::kMalformed);
        close_conn(fd);
    }
    for (int fd : late_replies)
        close_conn(fd);
    for (int fd : idle_fds)
        close_conn(fd);
}

void MgmtServer::reply(Conn& c, Kind kind, Status status, const void* payload, uint32_t length)
{
    count(status);
    ReplyHeader h{kMagic, kVersion, static_cast<uint16_t>(kind), static_cast<int32_t>(status), length};
    const auto* head = reinterpret_cast<const uint8_t*>(&h);
    c.out.assign(head, head + sizeof h);
    if (length > 0)
        c.out.insert(c.out.end(), static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + length);
    c.sent = 0;
}

void MgmtServer::note_all_neighbors()
{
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
}

void MgmtServer::look_at_neighbors()
{
    std::lock_guard lk(look_mu_);
    std::vector<uint8_t> block(kBlockSize);
    bool found = false;
    if (hooks_.command(kLldpFamily, SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, block.data(), found) != 0 || !found)
        return;
    uint32_t t = 0;
    std::memcpy(&t, block.data() + SKI_LLDP_OFF_VALUE, sizeof t);
    const bool moved = !looked_ || t != looked_change_;
    if (!moved && !moved_last_look_)
        return;
    looked_ = true;
    looked_change_ = t;
    moved_last_look_ = moved;
    note_all_neighbors();
}

bool MgmtServer::handle_one(Conn& c, const RequestHeader& h, const uint8_t* payload)
{
    const Peer& peer = c.peer;
    auto refuse_malformed = [&](const char* why, uint16_t kind) {
        refuse(peer, std::string(": malformed request (") + why + ")");
        reply(c, static_cast<Kind>(kind), Status::kMalformed, nullptr, 0);
        return false;
    };
    if (const char* why = request_fault(h))
        return refuse_malformed(why, h.kind);
    if (static_cast<Kind>(h.kind) != Kind::kCommand && !request_allowed(h, peer.access)) {
        refuse(peer, " request kind " + std::to_string(h.kind) + ": " + access_text(peer.access) + " access only");
        reply(c, static_cast<Kind>(h.kind), Status::kRefused, nullptr, 0);
        return true;
    }
    switch (static_cast<Kind>(h.kind)) {
    case Kind::kCommand: {
        CommandRequest req;
        std::memcpy(&req, payload, sizeof req);
        bool write = !is_read_code(req.code);
        if (!command_allowed(req.code, peer.access)) {
            char what[256];
            std::snprintf(what, sizeof what, " command %s (0x%04X): %s access only (%s)", command_name(req.code),
                          req.code, access_text(peer.access), command_words(req.code, req.block).c_str());
            refuse(peer, what);
            reply(c, Kind::kCommand, Status::kRefused, nullptr, 0);
            return true;
        }
        CommandReply rep{};
        std::memcpy(rep.block, req.block, kBlockSize);
        bool found = false;
        rep.result = hooks_.command(req.family, req.code, rep.block, found);
        if (found && req.family == kLldpFamily)
            note_neighbor(req.code, rep.result, rep.block);
        if (!found) {
            refuse(peer, " command family " + std::to_string(req.family) + ": no such family");
            reply(c, Kind::kCommand, Status::kUnknownFamily, nullptr, 0);
            return true;
        }
        if (write) {
            audit_write("uid=" + std::to_string(peer.uid) + " pid=" + std::to_string(peer.pid), req.family, req.code,
                        req.block, rep.result, record_);
            reply(c, Kind::kCommand, Status::kOk, &rep, kWriteReplyLength);
            return true;
        }
        reply(c, Kind::kCommand, Status::kOk, &rep, sizeof rep);
        return true;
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
        reply(c, Kind::kConfigRecord, Status::kOk, out.data(), static_cast<uint32_t>(out.size()));
        return true;
    }
    case Kind::kPoeRequests: {
        auto list = hooks_.poe_requests ? hooks_.poe_requests() : std::vector<PoeRequest>{};
        const auto out = list_payload<PoeRequestsHead>(list);
        reply(c, Kind::kPoeRequests, Status::kOk, out.data(), static_cast<uint32_t>(out.size()));
        return true;
    }
    case Kind::kMismatches: {
        auto list = hooks_.mismatches ? hooks_.mismatches() : std::vector<MismatchRecord>{};
        if (list.size() > kMismatchesMax)
            list.resize(kMismatchesMax);
        const auto out = list_payload<MismatchesHead>(list);
        reply(c, Kind::kMismatches, Status::kOk, out.data(), static_cast<uint32_t>(out.size()));
        return true;
    }
    case Kind::kNeighborAges: {
        note_all_neighbors();
        auto list = ages_.ages(NeighborAges::Clock::now());
        const auto out = list_payload<NeighborAgesHead>(list);
        reply(c, Kind::kNeighborAges, Status::kOk, out.data(), static_cast<uint32_t>(out.size()));
        return true;
    }
    case Kind::kSystemInfo: {
        SystemInfoChange change{};
        const bool changing = h.length != 0;
        if (changing) {
            std::memcpy(&change, payload, sizeof change);
            change.text[sizeof change.text - 1] = '\0';
        }
        SystemInfo info{};
        if (hooks_.system_info)
            info = hooks_.system_info(changing ? &change : nullptr);
        if (changing) {
            static const char* const kFields[] = {"?", "name", "description", "location", "mgmt-address"};
            const char* field = change.field <= kSystemFieldMax ? kFields[change.field] : "?";
            log_printf(LOG_NOTICE, "audit: uid=%u pid=%d system information %s %s result %d (%s system %s)",
                       static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid), field,
                       change.set == 1 ? "set" : "cleared", info.result,
                       change.set == 1 ? "configure" : "no configure", field);
        }
        reply(c, Kind::kSystemInfo, Status::kOk, &info, sizeof info);
        return true;
    }
    case Kind::kUpdate: {
        UpdateRequest req{};
        std::memcpy(&req, payload, sizeof req);
        if (hooks_.update)
            hooks_.update(req);
        log_printf(LOG_NOTICE, "audit: uid=%u pid=%d update ports %08X%08X%08X (update)",
                   static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid), req.ports[2], req.ports[1], req.ports[0]);
        reply(c, Kind::kUpdate, Status::kOk, nullptr, 0);
        return true;
    }
    case Kind::kPortNames: {
        auto names = hooks_.port_names ? hooks_.port_names() : std::vector<std::string>{};
        if (names.size() > kPortNamesMax)
            names.resize(kPortNamesMax);
        std::vector<PortName> recs(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            std::memcpy(recs[i].name, names[i].data(), std::min(names[i].size(), sizeof recs[i].name - 1));
        const auto out = list_payload<PortNamesHead>(recs);
        reply(c, Kind::kPortNames, Status::kOk, out.data(), static_cast<uint32_t>(out.size()));
        return true;
    }
    case Kind::kNeighbors: {
        const uint32_t nports = hooks_.port_names ? static_cast<uint32_t>(hooks_.port_names().size()) : 0;
        auto out = neighbors_reply(hooks_, nports, [this](const uint8_t* block) {
            note_neighbor(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, 0, block);
        });
        // The ages as the neighbor age request gives them, for the views just read.
        const auto ages = ages_.ages(NeighborAges::Clock::now());
        for (size_t at = sizeof(NeighborsHead); at + sizeof(NeighborRecord) <= out.size(); at += sizeof(NeighborRecord)) {
            uint32_t port = 0, age = kNoAge;
            std::memcpy(&port, out.data() + at + offsetof(NeighborRecord, port), sizeof port);
            for (const auto& a : ages)
                if (a.port == port)
                    age = a.age;
            std::memcpy(out.data() + at + offsetof(NeighborRecord, age), &age, sizeof age);
        }
        reply(c, Kind::kNeighbors, Status::kOk, out.data(), static_cast<uint32_t>(out.size()));
        return true;
    }
    case Kind::kRxDrops: {
        auto list = hooks_.rx_drops ? hooks_.rx_drops() : std::vector<std::pair<uint32_t, uint64_t>>{};
        if (list.size() > kRxDropsMax)
            list.resize(kRxDropsMax);
        std::vector<RxDrop> recs;
        for (const auto& [port, drops] : list)
            recs.push_back(RxDrop{port, 0, drops});
        const auto out = list_payload<RxDropsHead>(recs);
        reply(c, Kind::kRxDrops, Status::kOk, out.data(), static_cast<uint32_t>(out.size()));
        return true;
    }
    default:
        return refuse_malformed("unknown request kind", h.kind);
    }
}

}  // namespace l2g
