/*
 * Measures how long the main window's event loop stalls while it publishes, and provides the entry
 * point for the window benchmarks. A window is built with a SilentAsker and opens the site, and
 * events are pumped until it has settled. The Publisher is then started, and LongestPauseUntil
 * watches the event loop until the run stops.
 */
#include "bench/publish/bench_window.h"

#include "bench/bench_support.h"
#include "publish/publisher.h"
#include "shell/main_form.h"
#include "tests/shell/silent_asker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

double LongestPauseWhilePublishing(const QString& site, const quillery::TFtpAccount& account) {
    SilentAsker asker;
    quillery::TMainForm form(nullptr, &asker);
    form.OpenSite(site);
    // Settled first: the document is loaded and shown.
    QElapsedTimer settle;
    settle.start();
    // Events are pumped for 2 s in slices of at most 50 ms, so that loading the document is over
    // before timing begins and does not count as a pause.
    while (settle.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    QElapsedTimer run;
    run.start();
    form.Publisher().Start(site, account);
    // Waits until the Publisher reports it is no longer running, with 600000 as the limit.
    const double ms =
        quillery::LongestPauseUntil([&] { return !form.Publisher().IsRunning(); }, 600000);
    std::printf("the window's run: %.1f s; longest pause of the event loop %.1f ms (target < 50 "
                "ms) %s\nstatus: %s\n",
                double(run.elapsed()) / 1000.0, ms, ms < 50 ? "met" : "MISSED",
                qPrintable(form.StatusPanel()->text()));
    return ms;
}

int RunWindowBenchmark(int argc, char* argv[], const char* name,
                       const std::function<void(const QString& work)>& run) {
    // The headless engine is chosen before the QApplication is built.
    quillery::ChooseHeadlessEngine();
    QApplication application(argc, argv);
    try {
        QTemporaryDir work;
        // Test mode sends QStandardPaths to test locations, so the window's data stays out of the
        // user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           work.filePath(QStringLiteral("config")));
        run(work.path());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return 1;
    }
    return 0;
}
