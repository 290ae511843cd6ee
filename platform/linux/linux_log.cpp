#include "platform/linux/linux_log.h"

#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace l2g {

namespace {

bool parse_decimal(const char*& p, unsigned long long& out)
{
    if (*p < '0' || *p > '9')
        return false;
    out = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (out > (~0ULL - 9) / 10)
            return false;
        out = out * 10 + static_cast<unsigned>(*p - '0');
    }
    return true;
}

}  // namespace

bool is_journal_stream(const char* journal_stream, const struct stat& st)
{
    if (journal_stream == nullptr)
        return false;
    const char* p = journal_stream;
    unsigned long long dev = 0, ino = 0;
    if (!parse_decimal(p, dev) || *p++ != ':' || !parse_decimal(p, ino) || *p != '\0')
        return false;
    return dev == static_cast<unsigned long long>(st.st_dev) && ino == static_cast<unsigned long long>(st.st_ino);
}

std::string log_stamp(const timespec& ts)
{
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    char date[24] = {}, zone[8] = {};
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &t);
    strftime(zone, sizeof zone, "%z", &t);   // +hhmm
    char out[64];
    std::snprintf(out, sizeof out, "%.23s.%03ld%.3s:%.2s", date, ts.tv_nsec / 1000000, zone, zone + 3);
    return out;
}

void LineWriter::set_stamp(bool on)
{
    std::lock_guard<std::mutex> g(mu_);
    stamp_ = on;
}

void LineWriter::line(const std::string& line)
{
    std::string out;
    size_t len = line.size();
    while (len > 0 && line[len - 1] == '\n')
        --len;
    std::lock_guard<std::mutex> g(mu_);
    if (stamp_) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        out = log_stamp(ts) + " ";
    }
    out.append(line, 0, len);
    out += '\n';
    write_locked(out);
}

void LineWriter::console(const std::string& text)
{
    std::lock_guard<std::mutex> g(mu_);
    std::string& held = held_[std::this_thread::get_id()];
    held += text;
    size_t end = held.rfind('\n');
    if (end != std::string::npos) {
        write_locked(held.substr(0, end + 1));
        held.erase(0, end + 1);
    }
    if (held.size() > kMaxHeld) {
        write_locked(held);
        held.clear();
    }
    if (held.empty())
        held_.erase(std::this_thread::get_id());
}

void LineWriter::flush()
{
    std::lock_guard<std::mutex> g(mu_);
    for (const auto& [id, held] : held_)
        write_locked(held);
    held_.clear();
}

void LineWriter::write_locked(const std::string& s)
{
    size_t off = 0;
    while (off < s.size()) {
        ssize_t n = ::write(fd_, s.data() + off, s.size() - off);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;   // nowhere to write: the system log still has the line
        off += static_cast<size_t>(n);
    }
}

namespace {

LineWriter& stderr_writer()
{
    static LineWriter w(STDERR_FILENO);
    return w;
}

std::atomic<bool> g_to_stderr{false};
std::mutex g_ident_mu;
// openlog keeps the pointer it is given: the name lives here.
std::string g_ident = "l2g-lldpd";

}  // namespace

void log_open(const std::string& ident, bool to_stderr)
{
    struct stat st{};
    bool journal = fstat(STDERR_FILENO, &st) == 0 && is_journal_stream(std::getenv("JOURNAL_STREAM"), st);
    stderr_writer().set_stamp(!journal);
    {
        std::lock_guard<std::mutex> g(g_ident_mu);
        if (ident != g_ident) {
            closelog();
            g_ident = ident;
        }
        openlog(g_ident.c_str(), LOG_PID | LOG_NDELAY, LOG_DAEMON);
    }
    // The system log reaches the journal already: a second copy through standard error would show
    // every line twice.
    g_to_stderr = to_stderr && !journal;
}

void log_printf(int priority, const char* fmt, ...)
{
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    syslog(priority, "%s", buf);
    if (!g_to_stderr)
        return;
    std::string prefix;
    {
        std::lock_guard<std::mutex> g(g_ident_mu);
        prefix = g_ident;
    }
    stderr_writer().line(prefix + "[" + std::to_string(getpid()) + "]: " + buf);
}

void log_stderr_line(const std::string& line) { stderr_writer().line(line); }

void log_console(const char* text)
{
    if (text != nullptr)
        stderr_writer().console(text);
}

void log_flush() { stderr_writer().flush(); }

}  // namespace l2g
