// The write commands the daemon applied (startup file and clients), kept so that management can
// show the running configuration. See ConfigEntry in mgmt_proto.h for what is kept.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "mgmt/mgmt_client.h"

namespace l2g {

class ConfigRecord {
public:
    // Records a write command that succeeded. Returns false when the record is full (the
    // command has been applied all the same).
    bool note(uint32_t code, const uint8_t* block);
    std::vector<mgmt::ConfigCommand> snapshot() const;

    // The target of a code for replacement: std::nullopt for whole-agent settings; not
    // recorded at all when `recorded` is false.
    static std::optional<uint32_t> target_of(uint32_t code, const uint8_t* block, bool& recorded);

private:
    mutable std::mutex mu_;
    std::vector<mgmt::ConfigCommand> entries_;
};

}  // namespace l2g
