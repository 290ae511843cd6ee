// libFuzzer target: arbitrary octets as one management command through the command multiplexer
// (see fuzz_mux_harness.h), on a simulated switch with the module loaded once: its observers turn
// the setters' change events into send-now flags, and its threads sleep on the virtual clock,
// which the target never advances.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_mux_harness.h"
#include "module/l2g_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SimSwitch* sim = [] {
        auto* s = new SimSwitch(kFuzzMuxPorts);
        platform_install(s);
        if (init_module() != 0)
            fuzz_fail("fuzz_mux", "module did not load");
        s->wait_threads_asleep();
        return s;
    }();
    fuzz_mux_one(*sim, data, size);
    return 0;
}
