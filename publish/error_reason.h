#pragma once

#include <QString>
#include <exception>

namespace quillery {

// A failure as the report shows it: the server's reply ("550 No such
// file") or the client's own reason.
QString ErrorReason(const std::exception& error);

} // namespace quillery
