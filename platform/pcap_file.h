// A capture file of Ethernet frames in the classic pcap format, for dissectors (tshark) and for
// looking at a run afterwards: a 24-octet file header, then per frame a 16-octet record header
// (time stamp in seconds and microseconds, captured and original length) and the frame itself.
// Each frame reaches the file before write() returns, so a capture stays readable when the
// process is stopped. Not synchronised: callers that write from several threads lock around it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace l2g {

class PcapFile {
public:
    static constexpr uint32_t kSnapLen = 65535;   // longer frames are cut to this in the file

    PcapFile() = default;
    ~PcapFile() { close(); }
    PcapFile(const PcapFile&) = delete;
    PcapFile& operator=(const PcapFile&) = delete;

    // Creates (truncates) the file and writes its header; false with `err` set when it cannot.
    bool open(const std::string& path, std::string& err);
    void close();
    bool is_open() const { return f_ != nullptr; }

    // Appends one frame with the time stamp given; false when the file is not open or the
    // write failed.
    bool write(const uint8_t* octets, size_t length, uint64_t seconds, uint32_t microseconds);

private:
    std::FILE* f_ = nullptr;
};

}  // namespace l2g
