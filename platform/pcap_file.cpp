#include "platform/pcap_file.h"

#include <cerrno>
#include <cstring>

namespace l2g {

namespace {

// Written in the machine's byte order; readers tell it from the magic number.
struct FileHeader {
    uint32_t magic;          // 0xA1B2C3D4: microsecond time stamps
    uint16_t version_major;  // 2
    uint16_t version_minor;  // 4
    int32_t thiszone;        // 0: time stamps are UTC
    uint32_t sigfigs;        // 0
    uint32_t snaplen;
    uint32_t network;        // 1: Ethernet
};
static_assert(sizeof(FileHeader) == 24);

struct RecordHeader {
    uint32_t ts_sec;
    uint32_t ts_usec;
    uint32_t incl_len;   // octets in the file
    uint32_t orig_len;   // octets of the frame
};
static_assert(sizeof(RecordHeader) == 16);

}  // namespace

bool PcapFile::open(const std::string& path, std::string& err)
{
    close();
    f_ = std::fopen(path.c_str(), "wbe");
    if (f_ == nullptr) {
        err = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const FileHeader h{0xA1B2C3D4u, 2, 4, 0, 0, kSnapLen, 1};
    if (std::fwrite(&h, sizeof h, 1, f_) != 1 || std::fflush(f_) != 0) {
        err = "cannot write " + path + ": " + std::strerror(errno);
        close();
        return false;
    }
    return true;
}

void PcapFile::close()
{
    if (f_ != nullptr)
        std::fclose(f_);
    f_ = nullptr;
}

bool PcapFile::write(const uint8_t* octets, size_t length, uint64_t seconds, uint32_t microseconds)
{
    if (f_ == nullptr)
        return false;
    const auto kept = static_cast<uint32_t>(length < kSnapLen ? length : kSnapLen);
    const RecordHeader h{static_cast<uint32_t>(seconds), microseconds, kept,
                         static_cast<uint32_t>(length > UINT32_MAX ? UINT32_MAX : length)};
    return std::fwrite(&h, sizeof h, 1, f_) == 1 && (kept == 0 || std::fwrite(octets, kept, 1, f_) == 1) &&
           std::fflush(f_) == 0;
}

}  // namespace l2g
