// Publishing over a link far away, through the publishing run with its
// default four connections: 300 changed files of 10 KB, then the same site
// unchanged, against "lftp mirror -R --parallel=4" on the same server in
// the same round, best of the rounds. The server (pyftpdlib, a thread per
// connection) answers 40 ms late in two ways: as over a link 40 ms away
// (each reply leaves 40 ms after its command came, replies to commands sent
// together do not wait for one another), which the targets are judged on,
// and one reply after another, each 40 ms late, shown for comparison. Then
// the longest pause of the main window's event loop while it publishes the
// 300 files over the far link. Exits non-zero when a target is missed.
#include "bench/bench_support.h"
#include "bench/publish/bench_site.h"
#include "bench/publish/bench_window.h"
#include "bench/publish/lftp_mirror.h"
#include "publish/site_trust.h"
#include "store/error.h"
#include "store/site_folder.h"
#include "tests/publish/local_ftp_server.h"

#include <QDir>
#include <algorithm>
#include <cstdio>

namespace {

using namespace quillery;

constexpr int kFileCount = 300;
constexpr int kFileSize = 10 * 1024;
constexpr int kLateMs = 40;
constexpr int kRounds = 2;
constexpr int kConnections = 4;
constexpr double kChangedTarget = 0.8;
constexpr double kUnchangedTarget = 0.5;

struct Ratios {
    double changed;
    double unchanged;
};

Ratios Compare(const char* how, const FtpFaults& faults, const QString& work) {
    const QString site = work + QStringLiteral("/site/");
    const QString home = work + QStringLiteral("/home");
    QDir().mkpath(home);
    const LocalFtpServer server(FtpServerKind::Faulty, faults);
    std::printf("%d files of %d bytes, %s\n", kFileCount + 1, kFileSize, how);
    double best[4] = {1e9, 1e9, 1e9, 1e9}; // ours changed, lftp changed, ours unchanged, lftp
    for (int round = 1; round <= kRounds; ++round) {
        EmptyFolder(server.LocalDirectory());
        MarkAllChanged(site);
        const TTimedRun changed = PublishOnce(server, site);
        EmptyFolder(server.LocalDirectory());
        const double lftpChanged = MirrorWithLftp(server, site, home, {}, kConnections);
        // Nothing edited but index, which every run sends.
        SetChanged(site + QStringLiteral("index"));
        const double unchanged = PublishOnce(server, site).seconds;
        const double lftpUnchanged = MirrorWithLftp(server, site, home, {}, kConnections);
        std::printf("  round %d: changed %.2f s over %d connections vs lftp %.2f s (%.2f); "
                    "unchanged %.2f s vs lftp %.2f s (%.2f)\n",
                    round, changed.seconds, changed.report.connections, lftpChanged,
                    changed.seconds / lftpChanged, unchanged, lftpUnchanged,
                    unchanged / lftpUnchanged);
        const double times[4] = {changed.seconds, lftpChanged, unchanged, lftpUnchanged};
        for (int i = 0; i < 4; ++i)
            best[i] = std::min(best[i], times[i]);
    }
    const Ratios ratios{best[0] / best[1], best[2] / best[3]};
    std::printf("  best changed: %.2f s vs lftp %.2f s, %.2f; best unchanged: %.2f s vs lftp "
                "%.2f s, %.2f\n",
                best[0], best[1], ratios.changed, best[2], best[3], ratios.unchanged);
    return ratios;
}

// The longest time between two turns of the event loop while the main
// window publishes the site over the far link.
double LongestPause(const FtpFaults& faults, const QString& work) {
    const QString site = work + QStringLiteral("/site/");
    MarkAllChanged(site);
    const LocalFtpServer server(FtpServerKind::Faulty, faults);
    std::printf("the main window publishing over the far link:\n");
    return LongestPauseWhilePublishing(site, AccountOf(server));
}

bool Judge(const char* what, double ratio, double target) {
    std::printf("%s: %.2f x lftp (target <= %.1f) %s\n", what, ratio, target,
                ratio <= target ? "met" : "MISSED");
    return ratio <= target;
}

// Both servers' comparisons, then the window; the targets are judged on
// the far link.
void Run(const QString& work) {
    const QString site = work + QStringLiteral("/site/");
    WriteRandomPages(site, kFileCount, kFileSize);
    // The benchmark's servers are plain FTP.
    AllowClearText(site);

    FtpFaults far;
    far.latencyMs = kLateMs;
    const Ratios link = Compare("as over a link 40 ms away", far, work);
    FtpFaults serial;
    serial.delayMs = kLateMs;
    Compare("every reply 40 ms late, one after another", serial, work);
    const double pause = LongestPause(far, work);

    bool met = Judge("changed, far link", link.changed, kChangedTarget);
    met = Judge("unchanged, far link", link.unchanged, kUnchangedTarget) && met;
    if (!met || pause >= 50)
        throw Error("a publishing target was missed");
}

} // namespace

int main(int argc, char** argv) {
    return RunWindowBenchmark(argc, argv, "bench_publish_parallel", Run);
}
