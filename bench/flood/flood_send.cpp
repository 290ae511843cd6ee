// The flood benchmark's sender: LLDPDUs on one interface in bursts, one sendmmsg per burst, the
// bursts paced to an average rate. Python's one send per frame does not reach 100,000 frames a
// second; this does several times that. Run it inside a network namespace.
//
//   flood_send --interface IF [--count N] [--rate FPS] [--burst B] [--threads T] [--max-seconds S]
//
// --rate 0 sends as fast as the interface takes them. With T threads (default 1) each sends its
// share of the frames at its share of the rate from a socket of its own: a veth delivers a frame
// on the sending CPU, so one thread's CPU bounds the rate. Prints one JSON line: the frames the
// kernel took and the seconds it took.
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The frames flood.py sends: Chassis ID (MAC), Port ID (local), TTL 120, System Name, a Port
// Description of four kinds, End; padded to 60 octets.
std::vector<uint8_t> lldpdu(const uint8_t mac[6], int seq)
{
    std::vector<uint8_t> f = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
    f.insert(f.end(), mac, mac + 6);
    f.insert(f.end(), {0x88, 0xCC});
    auto tlv = [&](int type, const std::vector<uint8_t>& v) {
        f.push_back(uint8_t(type << 1 | (v.size() >> 8)));
        f.push_back(uint8_t(v.size()));
        f.insert(f.end(), v.begin(), v.end());
    };
    std::vector<uint8_t> chassis = {0x04};
    chassis.insert(chassis.end(), mac, mac + 6);
    tlv(1, chassis);
    tlv(2, {0x07, 'f', 'l', 'o', 'o', 'd'});
    tlv(3, {0x00, 120});
    tlv(5, {'f', 'l', 'o', 'o', 'd', 'e', 'r'});
    const std::string desc = "frame " + std::to_string(seq % 4);
    tlv(4, std::vector<uint8_t>(desc.begin(), desc.end()));
    tlv(0, {});
    if (f.size() < 60)
        f.resize(60, 0);
    return f;
}

double now_s()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void sleep_until(double t)
{
    timespec ts{};
    ts.tv_sec = time_t(t);
    ts.tv_nsec = long((t - double(ts.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// Sends `count` frames in bursts at `rate` (0: at once) from a socket of its own; 1 when the
// socket fails.
int send_share(unsigned ifindex, const std::vector<std::vector<uint8_t>>& frames, long count, double rate, long burst,
               double t0, double deadline, long& sent)
{
    // Protocol 0: the socket receives nothing.
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    sockaddr_ll sll{};
    sll.sll_family = AF_PACKET;
    sll.sll_ifindex = int(ifindex);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sll), sizeof sll) != 0) {
        std::perror("packet socket");
        return 1;
    }
    std::vector<iovec> iov(static_cast<size_t>(burst));
    std::vector<mmsghdr> msgs(static_cast<size_t>(burst));
    for (long k = 0; k < burst; ++k) {
        iov[size_t(k)] = {const_cast<uint8_t*>(frames[size_t(k % 4)].data()), frames[size_t(k % 4)].size()};
        msgs[size_t(k)] = mmsghdr{};
        msgs[size_t(k)].msg_hdr.msg_iov = &iov[size_t(k)];
        msgs[size_t(k)].msg_hdr.msg_iovlen = 1;
    }
    long bursts = 0;
    while (sent < count && now_s() < deadline) {
        if (rate > 0)
            sleep_until(t0 + double(bursts) * double(burst) / rate);
        ++bursts;
        // A whole burst, back to back; what the kernel does not take at once is offered again.
        long left = std::min(burst, count - sent), at = 0;
        while (left > 0 && now_s() < deadline) {
            const int n = sendmmsg(fd, msgs.data() + at, unsigned(left), 0);
            if (n < 0) {
                if (errno != ENOBUFS && errno != EAGAIN && errno != EINTR) {
                    std::perror("sendmmsg");
                    close(fd);
                    return 1;
                }
                usleep(50);
                continue;
            }
            sent += n;
            at += n;
            left -= n;
        }
    }
    close(fd);
    return 0;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: flood_send --interface IF [--count N] [--rate FPS] [--burst B] [--threads T] [--max-seconds S]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string ifname;
    long count = 20000, burst = 64, threads = 1;
    double rate = 0, max_s = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            usage();
        const char* v = argv[++i];
        if (a == "--interface")
            ifname = v;
        else if (a == "--count")
            count = std::atol(v);
        else if (a == "--rate")
            rate = std::atof(v);
        else if (a == "--burst")
            burst = std::atol(v);
        else if (a == "--threads")
            threads = std::atol(v);
        else if (a == "--max-seconds")
            max_s = std::atof(v);
        else
            usage();
    }
    if (ifname.empty() || count < 0 || burst < 1 || burst > 1024 || rate < 0 || threads < 1 || threads > 16)
        usage();
    const unsigned ifindex = if_nametoindex(ifname.c_str());
    if (ifindex == 0) {
        std::fprintf(stderr, "no interface %s\n", ifname.c_str());
        return 1;
    }
    const uint8_t mac[6] = {0x02, 0x00, 0x5E, 0x00, 0x53, 0xFF};
    std::vector<std::vector<uint8_t>> frames;
    for (int k = 0; k < 4; ++k)
        frames.push_back(lldpdu(mac, k));
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);   // the pacing sleeps end when asked

    const double t0 = now_s(), deadline = t0 + max_s;
    std::vector<long> sent(size_t(threads), 0);
    std::vector<int> failed(size_t(threads), 0);
    std::vector<std::thread> workers;
    for (long w = 0; w < threads; ++w) {
        const long share = count / threads + (w < count % threads ? 1 : 0);
        workers.emplace_back([&, w, share] {
            failed[size_t(w)] = send_share(ifindex, frames, share, rate / double(threads), burst, t0, deadline,
                                           sent[size_t(w)]);
        });
    }
    long total = 0;
    for (long w = 0; w < threads; ++w) {
        workers[size_t(w)].join();
        total += sent[size_t(w)];
        if (failed[size_t(w)])
            return 1;
    }
    std::printf("{\"sent\": %ld, \"seconds\": %.6f}\n", total, now_s() - t0);
    return 0;
}
