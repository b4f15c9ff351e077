#pragma once

#include "store/error.h"

#include <QHostAddress>
#include <QTcpServer>

// A port of address that nothing listens on now, for a test's own server.
inline quint16 FreePort(const QHostAddress& address) {
    QTcpServer probe;
    if (!probe.listen(address, 0))
        throw quillery::Error("no free port on " + address.toString().toStdString());
    return probe.serverPort();
}
