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

// An aligned table: columns as wide as their widest cell, two blanks apart. For a terminal each
// column is capped at `max` characters (longer cells end in "..."), so that a row fits the
// screen; into a pipe or a file every cell goes whole, since a script reads what it gets.
class Table {
public:
    struct Column {
        std::string title;
        size_t max;
    };
    explicit Table(std::vector<Column> cols) : cols_(std::move(cols)) {}
    void row(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
    void write(std::ostream& out) const;

    // Whether the tables written on this thread cut their cells, while one of these lives.
    class CutCells {
    public:
        explicit CutCells(bool on) : before_(cut_) { cut_ = on; }
        ~CutCells() { cut_ = before_; }
        CutCells(const CutCells&) = delete;
        CutCells& operator=(const CutCells&) = delete;

    private:
        bool before_;
    };

private:
    static thread_local bool cut_;
    std::vector<Column> cols_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace l2g::ctl
