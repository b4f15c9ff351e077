/*
 * Helpers shared by the publishing benchmarks. They build a site of random pages, mark its files
 * changed, and time one publishing run against a test server. RunBenchmark is the entry point for
 * the benchmarks that have no window. PublishOnce makes its own client and remote folder each
 * time, so no connection state carries from one run to the next.
 */
#include "bench/publish/bench_site.h"

#include "publish/ftp_client.h"
#include "publish/publish_run.h"
#include "publish/remote_folders.h"
#include "store/atomic_write.h"
#include "store/error.h"
#include "store/site_folder.h"
#include "tests/publish/test_server.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

void WriteRandomPages(const QString& site, int count, int size) {
    QDir().mkpath(site);
    for (int i = 0; i < count; ++i) {
        QByteArray content(size, Qt::Uninitialized);
        // fillRange counts 32-bit words, so size / 4 of them are written; for 10 * 1024 bytes that
        // is 2,560 words, covering every byte.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(content.data()), size / 4);
        quillery::WriteFileAtomically(
            site + QStringLiteral("page%1.htm").arg(i, 4, 10, QLatin1Char('0')), content);
    }
    quillery::WriteFileAtomically(site + QStringLiteral("index"), "index=new Array();");
}

void MarkAllChanged(const QString& site) {
    using namespace quillery;
    // ListSiteFiles in Publish mode decides which files count, so the marking matches what a run
    // would consider.
    for (const TSiteFile& file : ListSiteFiles(site, TListMode::Publish))
        SetChanged(site + file.Name);
}

quillery::TFtpAccount AccountOf(const TestServer& server) {
    return {server.HostAndPort(), server.UserName(), server.Password(), server.RemoteDirectory()};
}

TTimedRun PublishOnce(const TestServer& server, const QString& site) {
    using namespace quillery;
    FtpClient client;
    ConfigureForPublishing(client);
    TPublishProgress progress;
    // The timer starts before the remote folder is made, so the time includes connecting and
    // logging in inside Run, not only the transfers.
    QElapsedTimer timer;
    timer.start();
    const TFtpAccount account = AccountOf(server);
    const std::unique_ptr<TRemoteFolder> folder = RemoteFolderFor(account.Host, client);
    TPublishRun run(*folder, site, account, progress, {});
    // seconds is filled only after Run returns, so it covers the whole run.
    TTimedRun timed{0, run.Run()};
    timed.seconds = double(timer.nsecsElapsed()) / 1e9;
    // A run can complete yet fail single files, so both the outcome and the failure count are
    // checked before the time is trusted.
    if (timed.report.outcome != TPublishOutcome::Completed || timed.report.Failures() != 0)
        throw Error("the run failed: " + PublishReportText(timed.report, QLocale()).toStdString());
    return timed;
}

int RunBenchmark(int argc, char* argv[], const char* name,
                 const std::function<void(const QString& work)>& run) {
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    // Settings go to the throwaway folder, so a run neither reads nor changes the user's own
    // settings; the folder is removed when work goes out of scope.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       work.filePath(QStringLiteral("config")));
    try {
        run(work.path());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return 1;
    }
    return 0;
}
