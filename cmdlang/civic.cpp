#include "cmdlang/civic.h"

#include <cctype>

#include "cmdlang/cmdlang.h"

namespace l2g::cmdlang {

namespace {

struct CivicType {
    uint8_t type;
    const char* name;
};

constexpr CivicType kCivicTypes[] = {
    {0, "language"},
    {1, "state"},
    {2, "county"},
    {3, "city"},
    {4, "city-division"},
    {5, "neighborhood"},
    {6, "street"},
    {16, "street-direction"},
    {17, "trailing-street-suffix"},
    {18, "street-suffix"},
    {19, "number"},
    {20, "number-suffix"},
    {21, "landmark"},
    {22, "additional"},
    {23, "name"},
    {24, "zip"},
    {25, "building"},
    {26, "unit"},
    {27, "floor"},
    {28, "room"},
    {29, "place-type"},
    {30, "postal-community"},
    {31, "po-box"},
    {32, "additional-code"},
    {33, "seat"},
    {34, "road"},
    {35, "road-section"},
    {36, "road-branch"},
    {37, "road-sub-branch"},
    {38, "road-pre-modifier"},
    {39, "road-post-modifier"},
    {128, "script"},
};

}  // namespace

const char* civic_type_name(uint8_t type)
{
    for (const auto& t : kCivicTypes)
        if (t.type == type)
            return t.name;
    return nullptr;
}

std::optional<uint8_t> civic_type_find(std::string_view word)
{
    for (const auto& t : kCivicTypes)
        if (word == t.name)
            return t.type;
    uint64_t v = 0;
    if (parse_number(word, 0, 255, v))
        return static_cast<uint8_t>(v);
    return std::nullopt;
}

bool civic_encode(const CivicAddress& a, uint8_t* out, size_t cap, size_t& len, std::string& err)
{
    if (a.country.size() != 2 || !std::isalpha(static_cast<unsigned char>(a.country[0])) ||
        !std::isalpha(static_cast<unsigned char>(a.country[1]))) {
        err = "the country code \"" + a.country + "\" is not two letters";
        return false;
    }
    if (a.what > 2) {
        err = "what must be 0 (DHCP server), 1 (network element) or 2 (client)";
        return false;
    }
    size_t need = 4;
    for (const auto& e : a.elements) {
        if (e.value.size() > 255) {
            err = "the value of civic element " + std::to_string(e.type) + " is longer than 255 octets";
            return false;
        }
        need += 2 + e.value.size();
    }
    // The LCI length octet counts the rest, so the whole is at most 256 octets whatever cap is.
    if (need > cap || need - 1 > 255) {
        err = "the civic address takes " + std::to_string(need) + " octets; at most " +
              std::to_string(cap < 256 ? cap : 256) + " fit";
        return false;
    }
    size_t k = 0;
    out[k++] = static_cast<uint8_t>(need - 1);
    out[k++] = a.what;
    out[k++] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(a.country[0])));
    out[k++] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(a.country[1])));
    for (const auto& e : a.elements) {
        out[k++] = e.type;
        out[k++] = static_cast<uint8_t>(e.value.size());
        for (char c : e.value)
            out[k++] = static_cast<uint8_t>(c);
    }
    len = k;
    return true;
}

bool civic_decode(const uint8_t* data, size_t len, CivicAddress& out)
{
    out = CivicAddress{};
    if (len < 4 || size_t(data[0]) + 1 != len)
        return false;
    out.what = data[1];
    out.country.assign(reinterpret_cast<const char*>(data + 2), 2);
    size_t k = 4;
    while (k < len) {
        if (len - k < 2 || len - k - 2 < data[k + 1])
            return false;
        CivicElement e;
        e.type = data[k];
        e.value.assign(reinterpret_cast<const char*>(data + k + 2), data[k + 1]);
        out.elements.push_back(std::move(e));
        k += 2 + size_t(data[k + 1]);
    }
    return true;
}

}  // namespace l2g::cmdlang
