// libFuzzer target: the LLDP MIBs' handler functions (GET, GETNEXT, SET and the notification
// poll of daemon/snmp/lldp_mib.h) fed with OIDs and values, over neighbors that fill every view,
// on a simulated switch with the module loaded once.
//
// Input layout: octet 0 picks the neighbors (bit 0 an LLDP-MED endpoint on port 1, bits 1-3 the
// neighbors at the limits of their records on ports 2-4, bit 4 the next octets as an LLDPDU of
// their own on port 5: a length octet, then the TLVs). Then operations, each: an octet for the
// kind (GET, GETNEXT, SET, poll), an octet picking a served OID as the start (255: the subtree
// root), an octet for how to change it (cut, append, replace the last component) and, for a
// SET, a type octet and the value.
//
// Besides the sanitizers, the run fails when GETNEXT does not move forward, when GET does not
// give back the OID asked for, or when a SET that the check refused is taken.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "daemon/snmp/lldp_mib.h"
#include "fuzz/fuzz_agent_reset.h"
#include "fuzz/fuzz_mux_harness.h"
#include "module/l2g_module.h"

using namespace l2g::snmp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SimSwitch* sim = [] {
        auto* s = new SimSwitch(kFuzzMuxPorts);
        platform_install(s);
        if (init_module() != 0)
            fuzz_fail("fuzz_snmp_mib", "module did not load");
        s->wait_threads_asleep();
        return s;
    }();
    (void)sim;
    fuzz_agent_reset();
    {
        LLDP_LOCK();
        lldp_enable = 1;
        for (uint32_t p = 0; p < 6; ++p)
            lldp_port_entry[p].rx_enable = 1;
    }
    FuzzReader in(data, size);
    const uint8_t who = in.u8();
    if (who & 0x01)
        fuzz_mux::receive(1, fuzz_mux::neighbor_frame(1, true));
    for (uint32_t v = 1; v <= 3; ++v)
        if (who & (1u << v))
            fuzz_mux::receive(1 + v, fuzz_mux::unusual_neighbor_frame(1 + v, v));
    if (who & 0x10) {
        fuzz_mux::Frame f;
        std::vector<uint8_t> octets = f.octets();
        const size_t n = in.u8();
        for (size_t i = 0; i < n; ++i)
            octets.push_back(in.u8());
        fuzz_mux::receive(5, octets);
    }

    Source src;
    src.command = [](uint32_t code, ski_lldp_param_t& b) { return ski_lldp_cmd_mux(code, &b); };
    LldpMib mib(src);
    uint64_t now = 1000;
    for (int op = 0; op < 64 && in.left() > 0; ++op) {
        const uint8_t kind = in.u8() % 4;
        auto snap = mib.snapshot(now += 7);
        const auto& vars = snap->vars();
        const uint8_t pick = in.u8();
        Oid oid = pick == 255 || vars.empty() ? kLldpMib : vars[pick % vars.size()].oid;
        const uint8_t how = in.u8();
        switch (how & 3) {
        case 1: oid.resize(oid.size() - std::min<size_t>(oid.size(), (how >> 2) % 8)); break;
        case 2: oid.push_back(in.u32()); break;
        case 3:
            if (!oid.empty())
                oid.back() = in.u32();
            break;
        default: break;
        }
        switch (kind) {
        case 0:
            if (const Var* v = snap->get(oid); v != nullptr && oid_compare(v->oid, oid) != 0)
                fuzz_fail("fuzz_snmp_mib", "GET gave another OID");
            break;
        case 1:
            if (const Var* v = snap->next(oid); v != nullptr && oid_compare(v->oid, oid) <= 0)
                fuzz_fail("fuzz_snmp_mib", "GETNEXT did not move forward");
            break;
        case 2: {
            Value v;
            v.type = static_cast<Asn>(in.u8());
            v.num = int32_t(in.u32());
            const size_t n = in.u8() % 8;
            for (size_t i = 0; i < n; ++i)
                v.octets.push_back(char(in.u8()));
            const int checked = mib.check_set(oid, v);
            const int applied = mib.apply_set(oid, v, "fuzz", now);
            if (checked != 0 && applied != checked)
                fuzz_fail("fuzz_snmp_mib", "a SET refused by the check was taken");
            break;
        }
        default: mib.poll(now += 1000); break;
        }
    }
    return 0;
}
