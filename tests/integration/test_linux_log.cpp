// The daemon's standard error: journal detection, stamps, and whole lines from many threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/linux_log.h"

namespace {

using l2g::LineWriter;

struct JournalCase {
    const char* name;
    const char* value;   // JOURNAL_STREAM; "%d:%i" stand for the file's own device and inode
    bool journal;
    friend void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.name; }
};
const JournalCase kJournal[] = {
    {"same_file", "%d:%i", true},
    {"unset", nullptr, false},
    {"other_inode", "%d:%j", false},
    {"other_device", "%e:%i", false},
    {"empty", "", false},
    {"no_inode", "%d:", false},
    {"no_colon", "%d", false},
    {"trailing", "%d:%ix", false},
    {"signed", "-%d:%i", false},
    {"overflow", "99999999999999999999999:%i", false},
};

class JournalStream : public ::testing::TestWithParam<JournalCase> {};
TEST_P(JournalStream, MatchesOnlyTheFileItNames)
{
    struct stat st{};
    st.st_dev = 2049;
    st.st_ino = 777;
    const char* v = GetParam().value;
    std::string s;
    if (v != nullptr) {
        for (const char* p = v; *p; ++p) {
            if (*p == '%' && p[1]) {
                ++p;
                s += *p == 'd' ? "2049" : *p == 'e' ? "2050" : *p == 'i' ? "777" : "778";
            } else {
                s += *p;
            }
        }
    }
    EXPECT_EQ(l2g::is_journal_stream(v ? s.c_str() : nullptr, st), GetParam().journal) << s;
}
INSTANTIATE_TEST_SUITE_P(Cases, JournalStream, ::testing::ValuesIn(kJournal),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogStamp, IsTheLocalTimeToTheMillisecondWithItsOffset)
{
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(l2g::log_stamp({1798125346, 123456789}), "2026-12-24T15:15:46.123+00:00");
    setenv("TZ", "XYZ-5:30", 1);
    tzset();
    EXPECT_EQ(l2g::log_stamp({1798125346, 5000000}), "2026-12-24T20:45:46.005+05:30");
    unsetenv("TZ");
    tzset();
}

// A file that the writer writes to, read back whole.
class Sink {
public:
    Sink()
    {
        char tmpl[] = "/tmp/l2g-log.XXXXXX";
        fd_ = mkstemp(tmpl);
        path_ = tmpl;
    }
    ~Sink()
    {
        close(fd_);
        unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    std::string text() const
    {
        std::string out;
        char buf[4096];
        ssize_t n;
        off_t off = 0;
        while ((n = pread(fd_, buf, sizeof buf, off)) > 0) {
            out.append(buf, static_cast<size_t>(n));
            off += n;
        }
        return out;
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::istringstream in(text());
        std::string l;
        while (std::getline(in, l))
            out.push_back(l);
        return out;
    }

private:
    int fd_ = -1;
    std::string path_;
};

const std::regex kStamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d (.*))");

TEST(LineWriter, StampsLogLinesButNotConsoleText)
{
    Sink sink;
    LineWriter w(sink.fd());
    w.line("l2g-lldpd[1]: running\n");
    w.console("console line\n");
    std::vector<std::string> l = sink.lines();
    ASSERT_EQ(l.size(), 2u) << sink.text();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l[0], m, kStamped)) << l[0];
    EXPECT_EQ(m[1], "l2g-lldpd[1]: running");
    EXPECT_EQ(l[1], "console line");
}

TEST(LineWriter, WithoutStampsTheLineIsAsGiven)
{
    Sink sink;
    LineWriter w(sink.fd(), false);
    w.line("l2g-lldpd[1]: running");
    EXPECT_EQ(sink.text(), "l2g-lldpd[1]: running\n");
}

TEST(LineWriter, LogLineNeverSplitsAConsoleLine)
{
    Sink sink;
    LineWriter w(sink.fd(), false);
    w.console("TLV 0x02: ");
    w.console("04 00 11 22");
    w.line("log between");
    w.console(" 33 44\nnext ");
    EXPECT_EQ(sink.text(), "log between\nTLV 0x02: 04 00 11 22 33 44\n");
    w.flush();
    EXPECT_EQ(sink.text(), "log between\nTLV 0x02: 04 00 11 22 33 44\nnext ");
}

TEST(LineWriter, AConsoleLineWithoutEndIsWrittenPastTheLimit)
{
    Sink sink;
    LineWriter w(sink.fd(), false);
    std::string piece(1000, 'x');
    for (int i = 0; i < 5; ++i)
        w.console(piece);
    EXPECT_EQ(sink.text().size(), 5000u);
}

// Log lines and console lines in pieces from several threads: every line comes out whole.
TEST(LineWriter, LinesOfManyThreadsComeOutWhole)
{
    Sink sink;
    LineWriter w(sink.fd(), false);
    constexpr int kThreads = 4, kLines = 300;
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t)
        ts.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                if (t % 2 == 0) {
                    w.line("log " + std::to_string(t) + " " + std::to_string(i) + " " + std::string(40, 'L'));
                } else {
                    w.console("console " + std::to_string(t) + " ");
                    w.console(std::to_string(i) + " ");
                    w.console(std::string(40, 'C') + "\n");
                }
            }
        });
    for (auto& t : ts)
        t.join();
    std::vector<std::string> l = sink.lines();
    ASSERT_EQ(l.size(), static_cast<size_t>(kThreads * kLines));
    const std::regex whole(R"((log [02] \d+ L{40})|(console [13] \d+ C{40}))");
    size_t consoles = 0;
    for (const auto& line : l) {
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        consoles += line.rfind("console", 0) == 0;
    }
    EXPECT_EQ(consoles, static_cast<size_t>(kThreads / 2 * kLines));
}

}  // namespace
