// The lexer: a line to its words and back (quoting), number words and lists, and which
// characters count as text.
#include "cmdlang/cmdlang.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "api/l2g_hex.h"

namespace l2g::cmdlang {

bool parse_number(std::string_view w, uint64_t lo, uint64_t hi, uint64_t& out)
{
    int base = 10;
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        base = 16;
        w.remove_prefix(2);
    }
    if (w.empty() || w.size() > 20)
        return false;
    uint64_t v = 0;
    for (char c : w) {
        int d = base == 16 ? l2g_hex_digit(c) : c >= '0' && c <= '9' ? c - '0' : -1;
        if (d < 0)
            return false;
        if (v > (UINT64_MAX - uint64_t(d)) / uint64_t(base))
            return false;
        v = v * uint64_t(base) + uint64_t(d);
    }
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool parse_number_list(std::string_view word, uint32_t lo, uint32_t hi, std::vector<uint32_t>& out)
{
    std::set<uint32_t> s(out.begin(), out.end());
    size_t start = 0;
    while (true) {
        size_t comma = word.find(',', start);
        std::string_view item = word.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        size_t dash = item.find('-');
        uint64_t a = 0, b = 0;
        if (dash == std::string_view::npos) {
            if (!parse_number(item, lo, hi, a))
                return false;
            b = a;
        } else if (!parse_number(item.substr(0, dash), lo, hi, a) || !parse_number(item.substr(dash + 1), lo, hi, b) ||
                   b < a) {
            return false;
        }
        for (uint64_t v = a; v <= b; ++v)
            s.insert(static_cast<uint32_t>(v));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    out.assign(s.begin(), s.end());
    return true;
}

std::string format_number_list(const std::vector<uint32_t>& v)
{
    std::string s;
    for (size_t k = 0; k < v.size();) {
        size_t j = k;
        while (j + 1 < v.size() && v[j + 1] == v[j] + 1)
            ++j;
        if (!s.empty())
            s += ',';
        s += std::to_string(v[k]);
        if (j > k)
            s += (j == k + 1 ? "," : "-") + std::to_string(v[j]);
        k = j + 1;
    }
    return s;
}

bool split_line(std::string_view line, std::vector<std::string>& words, ParseError& err)
{
    words.clear();
    size_t k = 0;
    while (k < line.size() && std::isspace(static_cast<unsigned char>(line[k])))
        ++k;
    if (k < line.size() && line[k] == '#')
        return true;
    std::string cur;
    bool in_word = false;
    while (k < line.size()) {
        char c = line[k];
        // A '#' that starts a word starts a comment to the end of the line.
        if (c == '#' && !in_word)
            break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (in_word)
                words.push_back(std::move(cur));
            cur.clear();
            in_word = false;
            ++k;
        } else if (c == '"' || c == '\'') {
            const char q = c;
            in_word = true;
            ++k;
            bool closed = false;
            while (k < line.size()) {
                char d = line[k++];
                if (d == q) {
                    closed = true;
                    break;
                }
                if (q == '"' && d == '\\' && k < line.size())
                    d = line[k++];
                cur += d;
            }
            if (!closed) {
                err.message = "a quote is not closed";
                err.word.clear();
                err.usage.clear();
                return false;
            }
        } else {
            in_word = true;
            cur += c;
            ++k;
        }
    }
    if (in_word)
        words.push_back(std::move(cur));
    return true;
}

size_t text_char_len(std::string_view s, size_t k)
{
    if (k >= s.size())
        return 0;
    const auto c = static_cast<unsigned char>(s[k]);
    if (c < 0x80)
        return c < 0x20 || c == 0x7F ? 0 : 1;
    const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || s.size() - k < n)
        return 0;
    for (size_t j = 1; j < n; ++j)
        if ((static_cast<unsigned char>(s[k + j]) & 0xC0) != 0x80)
            return 0;
    const auto c1 = static_cast<unsigned char>(s[k + 1]);
    // Overlong forms, UTF-16 surrogates, beyond U+10FFFF, and the C1 controls U+0080..U+009F.
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F) ||
        (c == 0xC2 && c1 < 0xA0))
        return 0;
    return n;
}

bool is_plain_text(std::string_view s)
{
    for (size_t k = 0; k < s.size();) {
        const size_t n = text_char_len(s, k);
        if (n == 0)
            return false;
        k += n;
    }
    return true;
}

std::string quote_word(std::string_view w)
{
    bool plain = !w.empty();
    for (unsigned char c : w)
        if (std::isspace(c) || c == '"' || c == '\'' || c == '\\' || c == '#')
            plain = false;
    if (plain)
        return std::string(w);
    std::string s = "\"";
    for (char c : w) {
        if (c == '"' || c == '\\')
            s += '\\';
        s += c;
    }
    return s + "\"";
}

}  // namespace l2g::cmdlang
