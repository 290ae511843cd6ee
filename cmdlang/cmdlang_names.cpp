// The names the language gives to record values, for parsing and for printing records.
#include "cmdlang/cmdlang.h"

#include <iterator>

#include "cmdlang/cmdlang_internal.h"

namespace l2g::cmdlang {

using namespace detail;

const std::array<const char*, 8> kTlvNames = {
    "port-desc", "sys-name", "sys-desc", "sys-capa", "mac-phy", "link-agg", "max-frame-size", "mgmt-addr",
};
const std::array<const char*, 4> kMedTlvNames = {"network-policy", "location", "ext-power", "inventory"};

const char* mode_name(uint32_t mode) { return mode >= 1 && mode <= 4 ? kModeNames[mode] : nullptr; }
const char* app_name(uint32_t app) { return app >= 1 && app <= 8 ? kAppNames[app] : nullptr; }
const char* disable_action_name(uint32_t v) { return v < 3 ? kDisableActions[v] : nullptr; }
const char* inventory_key(uint32_t index)
{
    return index >= kInventoryFirst && index < kInventoryFirst + std::size(kInventoryKeys)
               ? kInventoryKeys[index - kInventoryFirst]
               : nullptr;
}
const char* proprietary_key(uint32_t index)
{
    return index >= kProprietaryFirst && index < kProprietaryFirst + std::size(kProprietaryKeys)
               ? kProprietaryKeys[index - kProprietaryFirst]
               : nullptr;
}

}  // namespace l2g::cmdlang
