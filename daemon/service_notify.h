// Readiness and state messages to the service manager (the sd_notify protocol): one datagram of
// "KEY=value" lines to the Unix socket named by NOTIFY_SOCKET, a path or, with a leading '@', an
// abstract name. Without NOTIFY_SOCKET nothing is sent.
#pragma once

#include <string>

namespace l2g {

// Sends `state`; true when it was sent, false when there is no manager to tell or sending failed.
bool service_notify(const std::string& state);

}  // namespace l2g
