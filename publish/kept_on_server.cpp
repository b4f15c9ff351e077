/*
 * Keeps the list of remote names the user chose to keep as one text entry in the site key's FTP
 * section, joined by a slash. Reading splits that text back and drops empty pieces, so an absent
 * entry gives an empty list.
 */
#include "publish/kept_on_server.h"

#include "store/settings_store.h"

namespace quillery {
namespace {

const QString kEntry = QStringLiteral("KeptOnServer");
// Site file names never hold it.
constexpr QChar kSeparator = u'/';

} // namespace

QStringList ReadKeptOnServer(const QString& sitePath) {
    const TIniView siteKey(SiteKeyPath(sitePath));
    return siteKey.ReadText(QLatin1String(kSectionFtp), kEntry)
        .split(kSeparator, Qt::SkipEmptyParts);
}

void WriteKeptOnServer(const QString& sitePath, const QStringList& names) {
    TIniView siteKey(SiteKeyPath(sitePath));
    siteKey.WriteText(QLatin1String(kSectionFtp), kEntry, names.join(kSeparator));
    siteKey.Close();
}

} // namespace quillery
