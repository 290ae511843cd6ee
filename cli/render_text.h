// The text forms of l2g-lldpctl's output, one function per command, each over the JSON document
// that the JSON and key-value forms print as they are.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/render.h"

namespace l2g::ctl {

// A member of an object as text (numbers and the like as JSON), empty when it is absent.
std::string str(const Json& j, const char* key);
// An unsigned member, 0 when it is absent or not an unsigned number.
uint64_t num(const Json& j, const char* key);

// show neighbors: a table, or with `detail` every field of each neighbor.
void neighbors_text(std::ostream& out, const Json& all, bool detail);
// show local
void local_text(std::ostream& out, const Json& all);
// show port: blocks of "Port NAME" and its settings, a blank line apart.
void ports_text(std::ostream& out, const Json& all);
// show statistics
void statistics_text(std::ostream& out, const Json& st);
// show overload
void overload_text(std::ostream& out, const Json& all);
// show mismatches: one row a finding, "No mismatches." for none.
void mismatches_text(std::ostream& out, const Json& all);
// show change-time
void change_time_text(std::ostream& out, uint64_t t);
// show config: the config object, its network policies `pol`, and the values only the
// daemon's record knows when `have_record`.
void config_text(std::ostream& out, const Json& c, const Json& pol, bool have_record);
// get: whatever the replies to read command `code` put into the document.
void get_text(std::ostream& out, const Json& doc, uint32_t code);

}  // namespace l2g::ctl
