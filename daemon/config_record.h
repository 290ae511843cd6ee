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

    // Octets the record holds for its entries (the blocks without their zero tails).
    size_t stored_octets() const;

private:
    // A block is kept up to its last non-zero octet: the rest of a parameter block is zero for
    // every command, and the record lives as long as the daemon.
    struct Entry {
        uint32_t code;
        std::optional<uint32_t> target;
        std::vector<uint8_t> used;
    };
    static std::vector<uint8_t> used_part(const uint8_t* block);

    mutable std::mutex mu_;
    std::vector<Entry> entries_;
};

}  // namespace l2g
