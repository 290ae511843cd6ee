// Helpers shared by the view tests: reading fixed text fields safely, zeroed records, filling
// neighbor slots directly, and the reset that empties the neighbor table between tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "proto/lldp/proto_lldp.h"
#include "support/sim_fixture.h"

// A fixed text field as a string, never reading past the field.
template <size_t N>
std::string field_text(const char (&f)[N])
{
    return std::string(f, strnlen(f, N));
}

// True when the field ends within its size.
template <size_t N>
bool field_terminated(const char (&f)[N])
{
    return std::memchr(f, '\0', N) != nullptr;
}

// True when all n octets at p are zero.
inline bool all_zero(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

// An all-zero record; records are big, so they are kept off the stack of the test body.
template <class Record>
std::unique_ptr<Record> zeroed_record()
{
    auto d = std::make_unique<Record>();
    std::memset(static_cast<void*>(d.get()), 0, sizeof *d);
    return d;
}

// Slot p, its VLAN-name nodes released, filled with octets from rng and put in use; nothing is
// chained behind the record.
inline lldp_remote_entry_t& random_neighbor(uint32_t p, std::mt19937& rng)
{
    LLDP_LOCK();
    lldp_remote_entry_t& r = lldp_db[p];
    lldp_vlanNameTlv_free(&r.vlan_name);
    auto* b = reinterpret_cast<uint8_t*>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        b[i] = uint8_t(rng());
    r.vlan_name.next = nullptr;
    r.chassis_id.type |= 1;
    return r;
}

// Releases every neighbor's VLAN-name nodes and zeroes the neighbor table; runs with the test's
// sim installed (the nodes came from its allocator).
inline void view_fixture_reset_db()
{
    LLDP_LOCK();
    for (lldp_remote_entry_t& r : lldp_db) {
        lldp_vlanNameTlv_free(&r.vlan_name);
        std::memset(static_cast<void*>(&r), 0, sizeof r);
    }
}

class ViewFixture : public SimFixture {
protected:
    void SetUp() override
    {
        sim_fixture_add_reset(&view_fixture_reset_db);
        SimFixture::SetUp();
    }

    // Slot p, put in use with a chassis ID of subtype 4 and a TTL; the rest is zero.
    lldp_remote_entry_t& neighbor(uint32_t p)
    {
        LLDP_LOCK();
        lldp_remote_entry_t& r = lldp_db[p];
        lldp_vlanNameTlv_free(&r.vlan_name);
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        r.port = uint8_t(p);
        r.chassis_id.type = 1;
        r.chassis_id.subtype = 4;
        r.port_id.type = 2;
        r.ttl = 120;
        r.ttl_left = 120;
        return r;
    }

    static void add_vlan_name(lldp_remote_entry_t& r, uint16_t vid, const char* name)
    {
        LLDP_LOCK();
        ASSERT_EQ(lldp_vlanNameTlv_add(&r.vlan_name, vid, uint8_t(std::strlen(name)), name), 0u);
        r.vlan_name_num++;
    }
};
