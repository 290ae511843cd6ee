// libFuzzer target: arbitrary octets as a frame received by lldp_pkt_rx (see fuzz_rx_harness.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_rx_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SimSwitch* sim = [] {
        auto* s = new SimSwitch(kFuzzRxPorts);
        platform_install(s);
        return s;
    }();
    fuzz_rx_one(*sim, data, size);
    return 0;
}
