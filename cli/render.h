// Output forms of l2g-lldpctl: JSON as it is, key=value lines, and helpers for the text tables.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/records.h"

namespace l2g::ctl {

enum class Format { kText, kJson, kKeyValue };

// One JSON document; text that is not valid UTF-8 is replaced, never thrown on.
void write_json(std::ostream& out, const Json& doc);
// One "a.b.c=value" line per leaf; arrays count from 0; strings as printable().
void write_keyvalue(std::ostream& out, const Json& doc);

// Text from the agent or a neighbor made safe for a terminal: control characters (and DEL)
// become "\xNN", so that a neighbor cannot move the cursor or end a line.
std::string printable(std::string_view s);

// An aligned table: columns as wide as their widest cell, capped at `max` characters (longer
// cells end in "..."), two blanks apart.
class Table {
public:
    struct Column {
        std::string title;
        size_t max;
    };
    explicit Table(std::vector<Column> cols) : cols_(std::move(cols)) {}
    void row(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
    void write(std::ostream& out) const;

private:
    std::vector<Column> cols_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace l2g::ctl
