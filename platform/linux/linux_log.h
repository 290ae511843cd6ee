// The daemon's log: every line to the system log and, in foreground runs, to standard error,
// where the agent's console text and the debug log go as well.
//
// On standard error each line leaves in one write(2) under one lock, so lines of different
// threads never mix and a log line never lands inside a console line: console text is held until
// its line is complete (each thread's text apart). Lines are stamped with the local time unless
// standard error is the journal, which stamps them itself and has the log lines from the system
// log already.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace l2g {

// True when `journal_stream` (JOURNAL_STREAM as the service manager sets it, "DEVICE:INODE" in
// decimal) names the file that `st` describes.
bool is_journal_stream(const char* journal_stream, const struct stat& st);

// "2026-12-24T15:15:46.123+00:00": local time to the millisecond with its offset from UTC.
std::string log_stamp(const timespec& ts);

// Whole lines to one file descriptor.
class LineWriter {
public:
    explicit LineWriter(int fd, bool stamp = true) : fd_(fd), stamp_(stamp) {}
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void set_stamp(bool on);
    // One line (a newline is added; trailing newlines of `line` are dropped).
    void line(const std::string& line);
    // Console text in pieces; each complete line is written once its newline arrives. A thread's
    // pieces make its own lines.
    void console(const std::string& text);
    // Writes what is held of console lines.
    void flush();

    // A console line longer than this is written without waiting for its end.
    static constexpr size_t kMaxHeld = 4096;

private:
    void write_locked(const std::string& s);

    int fd_;
    bool stamp_;
    std::mutex mu_;
    std::map<std::thread::id, std::string> held_;   // console text of each thread, not yet a line
};

// Opens the system log under `ident`; with `to_stderr` the log lines also go to standard error,
// stamped, unless JOURNAL_STREAM names standard error: the journal has them from the system log
// and stamps what else comes on standard error (debug and console lines) itself.
void log_open(const std::string& ident, bool to_stderr);
// syslog(3), and the same line on standard error in foreground runs.
void log_printf(int priority, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// A line for standard error only (the debug log), stamped like the log lines.
void log_stderr_line(const std::string& line);
// Console text for standard error, whole lines at a time.
void log_console(const char* text);
// Writes what is held of a console line (at exit).
void log_flush();

}  // namespace l2g
