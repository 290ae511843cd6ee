#include "cli/render.h"

namespace l2g::ctl {

namespace {

void flatten(std::ostream& out, const std::string& key, const Json& v)
{
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            flatten(out, key.empty() ? printable(it.key()) : key + "." + printable(it.key()), it.value());
    } else if (v.is_array()) {
        for (size_t k = 0; k < v.size(); ++k)
            flatten(out, key + "." + std::to_string(k), v[k]);
    } else if (v.is_string()) {
        out << key << "=" << printable(v.get<std::string>()) << "\n";
    } else {
        out << key << "=" << v.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    }
}

}  // namespace

void write_keyvalue(std::ostream& out, const Json& doc) { flatten(out, "", doc); }

}  // namespace l2g::ctl
