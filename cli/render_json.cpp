#include "cli/render.h"

namespace l2g::ctl {

void write_json(std::ostream& out, const Json& doc)
{
    out << doc.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

}  // namespace l2g::ctl
