// Agent state between two fuzz inputs: the records a start leaves behind, an empty neighbor table
// and zero counters, so that each input runs from the same state and a crasher replays alone.
// Registrations (receive handler, observers, command handler) and the threads of a loaded agent
// are left as they are.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sim/sim_switch.h"
#include "proto/lldp/proto_lldp.h"
#include "tests/support/agent_start_state.h"

inline void fuzz_fail(const char* target, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

// Releases every chained VLAN-name node of the table and zeroes it.
inline void fuzz_neighbors_clear()
{
    LLDP_LOCK();
    for (auto& e : lldp_db) {
        lldp_vlanNameTlv_free(&e.vlan_name);
        std::memset(static_cast<void*>(&e), 0, sizeof e);
    }
}

inline void fuzz_agent_reset()
{
    fuzz_neighbors_clear();
    LLDP_LOCK();
    std::memset(static_cast<void*>(&lldp_statistic), 0, sizeof lldp_statistic);
    lldp_remote_table_change_time = 0;
    lldp_write_start_state();
}

// Reads the input octet by octet; past its end every read gives zero, so a short input is a
// configuration with the rest left at its defaults.
class FuzzReader {
public:
    FuzzReader(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    uint8_t u8() { return off_ < n_ ? p_[off_++] : 0; }
    uint16_t u16()
    {
        uint16_t v = u8();
        return uint16_t(v | uint16_t(u8()) << 8);
    }
    uint32_t u32()
    {
        uint32_t v = u16();
        return v | uint32_t(u16()) << 16;
    }
    // `len` octets, zero past the end.
    void bytes(void* out, size_t len)
    {
        auto* o = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < len; ++i)
            o[i] = u8();
    }
    // A string of `len` octets taken as they are (NUL octets included).
    std::string str(size_t len)
    {
        std::string s(len, '\0');
        bytes(s.data(), len);
        return s;
    }
    size_t left() const { return off_ < n_ ? n_ - off_ : 0; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t off_ = 0;
};
