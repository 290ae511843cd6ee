#include "cli/render.h"

#include "cmdlang/cmdlang.h"

#include <cstdio>

namespace l2g::ctl {

void write_json(std::ostream& out, const Json& doc)
{
    out << doc.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

std::string printable(std::string_view s)
{
    std::string o;
    o.reserve(s.size());
    for (size_t k = 0; k < s.size();) {
        if (const size_t n = cmdlang::text_char_len(s, k)) {
            o.append(s.substr(k, n));
            k += n;
            continue;
        }
        // Stray octets and controls (C1 ones included, which some terminals obey) one by one.
        char h[5];
        std::snprintf(h, sizeof h, "\\x%02x", static_cast<unsigned char>(s[k]));
        o += h;
        ++k;
    }
    return o;
}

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

// Characters on the screen: UTF-8 continuation octets take no column.
size_t columns(std::string_view s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string cut(const std::string& s, size_t max)
{
    if (columns(s) <= max)
        return s;
    std::string o;
    size_t n = 0;
    for (size_t k = 0; k < s.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if ((c & 0xC0) != 0x80 && ++n > max - 3)
            break;
        o += s[k];
    }
    return o + "...";
}

}  // namespace

void write_keyvalue(std::ostream& out, const Json& doc) { flatten(out, "", doc); }

void Table::write(std::ostream& out) const
{
    std::vector<size_t> width(cols_.size());
    std::vector<std::vector<std::string>> cells;
    for (size_t c = 0; c < cols_.size(); ++c)
        width[c] = columns(cols_[c].title);
    for (const auto& r : rows_) {
        std::vector<std::string> line;
        for (size_t c = 0; c < cols_.size(); ++c) {
            std::string v = c < r.size() ? cut(printable(r[c]), cols_[c].max) : "";
            width[c] = std::max(width[c], columns(v));
            line.push_back(std::move(v));
        }
        cells.push_back(std::move(line));
    }
    auto emit = [&](const std::vector<std::string>& line) {
        std::string s;
        for (size_t c = 0; c < line.size(); ++c) {
            s += line[c];
            if (c + 1 < line.size())
                s += std::string(width[c] - columns(line[c]) + 2, ' ');
        }
        out << s << "\n";
    };
    std::vector<std::string> titles;
    for (const auto& c : cols_)
        titles.push_back(c.title);
    emit(titles);
    for (const auto& line : cells)
        emit(line);
}

}  // namespace l2g::ctl
