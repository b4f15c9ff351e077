#pragma once

#include <QString>
#include <QStringList>

namespace quillery {

// Remote files the user chose to keep when a run asked before deleting
// them, remembered in the site key (section "FTP", entry "KeptOnServer"):
// a later run that would delete any of them asks again rather than taking
// the server's index as leave to delete.
QStringList ReadKeptOnServer(const QString& sitePath);
void WriteKeptOnServer(const QString& sitePath, const QStringList& names);

} // namespace quillery
