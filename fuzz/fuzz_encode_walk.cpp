// libFuzzer target: arbitrary octets as one port's configuration, whose LLDPDU is built and then
// received again (see fuzz_encode_walk_harness.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_encode_walk_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_encode_walk_one(data, size);
    return 0;
}
