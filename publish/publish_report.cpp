/*
 * Turns a finished run's TPublishReport into the texts the user sees, and stores them.
 * OutcomePhrase and FormatSyncMoment make the one-line status, PublishSummary makes the tooltip,
 * and PublishReportText makes the full report, which groups entries by kind in kSections order.
 * SaveRunResult puts the status in the site key and writes the report to _report.txt in the key's
 * folder. ReadLastReport reads that file back.
 */
#include "publish/publish_report.h"

#include "store/atomic_write.h"
#include "store/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace quillery {

const char kConnectErrorStatus[] = "Ошибка соединения. Проверьте логин, пароль и имя сервера FTP.";
const char kDirectoryErrorStatus[] =
    "Ошибка соединения. Проверьте правильность указания директории на сервере FTP.";

const char kReportHint[] = "Двойной щелчок открывает отчёт о последней публикации.";

namespace {

using Kind = TPublishEntry::Kind;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// "Синхронизация проведена", "… с ошибками (N)" and so on, with the blank
// that separates it from the moment.
QString OutcomePhrase(const TPublishReport& report) {
    // Completed, Stopped and ConnectionLost build a phrase that then gets the failure count and a
    // trailing blank. The other three outcomes return at once, with no blank and no count.
    QString phrase;
    switch (report.outcome) {
    case TPublishOutcome::ConnectFailed:
        return Utf8(kConnectErrorStatus);
    case TPublishOutcome::DirectoryFailed:
        return Utf8(kDirectoryErrorStatus);
    case TPublishOutcome::Declined:
        return report.declinedStatus;
    case TPublishOutcome::Completed:
        phrase = Utf8("Синхронизация проведена");
        break;
    case TPublishOutcome::Stopped:
        phrase = Utf8("Синхронизация остановлена");
        break;
    case TPublishOutcome::ConnectionLost:
        phrase = Utf8("Синхронизация прервана");
        break;
    }
    // For example, a completed run with 2 failed entries gives the completed phrase, then the
    // suffix with (2), then the blank.
    if (const int failures = report.Failures())
        phrase += Utf8(" с ошибками (%1)").arg(failures);
    return phrase + u' ';
}

struct Section {
    Kind kind;
    const char* title;
};

// Report sections in display order. Failures come first so they are seen before what went well; a
// kind with no entries is left out.
constexpr Section kSections[] = {
    {Kind::Failed, "Ошибки"},
    {Kind::Uploaded, "Отправлены на сервер"},
    {Kind::Deleted, "Удалены на сервере"},
    {Kind::Held, "Отложены до следующей публикации, чтобы не нарушить сайт"},
    {Kind::Kept, "Оставлены на сервере по ответу «Нет»"},
    {Kind::KeptFolder, "Оставлены на сервере (папки)"},
    {Kind::Skipped, "Не отправлены (публикация остановлена)"},
};

// The locale's long time format without its time zone: Qt's carries one
// ("14:03:05 UTC"), the user's long time on the desktop this was made for
// does not.
QString TimeWithSecondsFormat(const QLocale& locale) {
    // Drops every unquoted 't' and keeps quoted text whole. For example, "HH:mm:ss (t)" becomes
    // "HH:mm:ss ()". The empty parentheses are then removed, and simplified() trims and collapses
    // the blanks, giving "HH:mm:ss".
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            kept += c;
    }
    kept.replace(QStringLiteral("()"), QString());
    return kept.simplified();
}

} // namespace

// Counts by a linear scan of all entries, so each call costs one pass over the report.
int TPublishReport::Count(Kind kind) const {
    return int(std::count_if(entries.begin(), entries.end(),
                             [kind](const TPublishEntry& e) { return e.kind == kind; }));
}

bool TPublishReport::ReachedServer() const {
    return outcome != TPublishOutcome::ConnectFailed &&
           outcome != TPublishOutcome::DirectoryFailed && outcome != TPublishOutcome::Declined;
}

QString FormatSyncMoment(const QDateTime& moment, const QLocale& locale) {
    QString text = locale.toString(moment.date(), locale.dateFormat(QLocale::ShortFormat));
    const QTime time = moment.time();
    // A moment at exactly midnight shows only the date. A time of 00:00:00 gives just the short
    // date, while 00:00:01 adds the time.
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
        text += u' ' + locale.toString(time, TimeWithSecondsFormat(locale));
    return text;
}

QString PublishStatusText(const TPublishReport& report, const QLocale& locale) {
    // Runs that never reached the directory get no moment; their phrase stands alone.
    if (!report.ReachedServer())
        return OutcomePhrase(report);
    return OutcomePhrase(report) + FormatSyncMoment(report.finished, locale);
}

QString PublishSummary(const TPublishReport& report) {
    QString summary;
    if (!report.ReachedServer()) {
        // The summary is only the connection error here, which may be empty; counts mean nothing
        // for a run that sent nothing.
        summary = report.connectionError;
    } else {
        summary = Utf8("Отправлено: %1, удалено на сервере: %2, ошибок: %3")
                      .arg(report.Count(Kind::Uploaded))
                      .arg(report.Count(Kind::Deleted))
                      .arg(report.Failures());
        // Only these two outcomes add a sentence; a completed run ends after the counts.
        if (report.outcome == TPublishOutcome::ConnectionLost)
            summary += Utf8(". Связь с сервером потеряна");
        else if (report.outcome == TPublishOutcome::Stopped)
            summary += Utf8(". Остановлено пользователем");
    }
    return summary + Utf8(".\n") + Utf8(kReportHint);
}

QString PublishReportText(const TPublishReport& report, const QLocale& locale) {
    // trimmed() removes the blank that OutcomePhrase leaves for the moment, including for runs
    // that have no moment.
    QString text = PublishStatusText(report, locale).trimmed() + u'\n';
    text += Utf8("Сервер: %1, директория: «%2»\n").arg(report.host, report.dir);
    if (!report.protection.isEmpty())
        text += Utf8("Соединение: ") + report.protection + u'\n';
    // connections stays 0 when the run shared no queued files over the pool, and then this line is
    // left out.
    if (report.connections > 0)
        text += Utf8("Соединений одновременно: %1\n").arg(report.connections);
    if (!report.connectionRefusal.isEmpty())
        text += Utf8("Больше соединений сервер не принял: %1\n").arg(report.connectionRefusal);
    if (!report.connectionError.isEmpty())
        text += Utf8("Причина: ") + report.connectionError + u'\n';
    if (report.outcome == TPublishOutcome::ConnectionLost)
        text += Utf8("Связь с сервером потеряна; что не было отправлено, будет отправлено при "
                     "следующей публикации.\n");
    for (const QString& remark : report.remarks)
        text += remark + u'\n';
    for (const Section& section : kSections) {
        const int count = report.Count(section.kind);
        if (count == 0)
            continue;
        text += u'\n' + Utf8(section.title) + Utf8(" (%1):\n").arg(count);
        // Each section rescans all entries, so entries within a section keep the order in which
        // the run recorded them.
        for (const TPublishEntry& entry : report.entries) {
            if (entry.kind != section.kind)
                continue;
            text += QStringLiteral("    ") + entry.name;
            if (!entry.detail.isEmpty())
                text += Utf8(" — ") + entry.detail;
            text += u'\n';
        }
    }
    return text;
}

QString LastReportPath(const QString& sitePath) {
    // The report sits in the same folder as the site key file, under a fixed name.
    return QFileInfo(KeyFilePath(SiteKeyPath(sitePath))).absolutePath() +
           QStringLiteral("/_report.txt");
}

void SaveRunResult(const QString& sitePath, const QString& status, const QString& reportText) {
    // Opening the site key also makes its owner-only folder, where the
    // report goes.
    TIniView siteKey(SiteKeyPath(sitePath));
    siteKey.WriteText(QLatin1String(kSectionStatus), QLatin1String(kEntrySync), status);
    siteKey.Close();
    // The key is written and closed before the report file, which is replaced whole and made
    // readable by the owner only.
    WriteFileAtomically(LastReportPath(sitePath), reportText.toUtf8(), FileMode::OwnerOnly);
}

QString ReadLastReport(const QString& sitePath) {
    QFile file(LastReportPath(sitePath));
    // A missing or unreadable report gives an empty string, not an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace quillery
