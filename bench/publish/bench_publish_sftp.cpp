// Publishing over SFTP: 1,001 files of 10 KB through the publishing run
// (its default four connections) to a local OpenSSH server, against "lftp
// mirror -R" over sftp:// of the same folder to the same server, on one
// connection and on four ("--parallel=4"), best of three rounds. Both log
// in the same way: by password where the server takes one (as root), else
// by a key made for the run. The host key is pinned for the site
// beforehand, as after the user's Yes. Exits non-zero when publishing takes
// longer than lftp on one connection.
#include "bench/publish/bench_site.h"
#include "bench/publish/lftp_mirror.h"
#include "store/error.h"
#include "tests/publish/local_ssh_server.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace {

using namespace quillery;

constexpr int kFileCount = 1000; // and index
constexpr int kFileSize = 10 * 1024;
constexpr int kRounds = 3;

void Run(const QString& work) {
    const QString site = work + QStringLiteral("/site/");
    const QString home = work + QStringLiteral("/home");
    WriteRandomPages(site, kFileCount, kFileSize);
    QDir().mkpath(home);
    // The run's keys and known hosts are looked for there, lftp's ssh's too.
    qputenv("HOME", QFile::encodeName(home));
    qunsetenv("SSH_AUTH_SOCK");

    LocalSshServer server;
    server.Admit(site);
    QString ssh = QStringLiteral("ssh -a -x -o StrictHostKeyChecking=no "
                                 "-o UserKnownHostsFile=/dev/null");
    if (!server.PasswordLogins())
        ssh += QStringLiteral(" -i ") + home + QStringLiteral("/.ssh/id_ed25519");
    else
        ssh += QStringLiteral(" -o PubkeyAuthentication=no");
    const QString lftpSsh = QStringLiteral("set sftp:connect-program \"%1\"; ").arg(ssh);
    std::printf("%d files of %d bytes over SFTP to sshd at %s, %s\n", kFileCount + 1, kFileSize,
                qPrintable(server.HostAndPort()),
                server.PasswordLogins() ? "password logins" : "key logins");
    double ours = 1e9;
    double lftp = 1e9;
    double lftpParallel = 1e9;
    for (int round = 1; round <= kRounds; ++round) {
        EmptyFolder(server.LocalDirectory());
        MarkAllChanged(site);
        const TTimedRun published = PublishOnce(server, site);
        EmptyFolder(server.LocalDirectory());
        const double mirrored = MirrorWithLftp(server, site, home, lftpSsh);
        EmptyFolder(server.LocalDirectory());
        const double parallel = MirrorWithLftp(server, site, home, lftpSsh, 4);
        std::printf("round %d: publishing %.3f s over %d connections, lftp %.3f s (%.2f), lftp "
                    "--parallel=4 %.3f s (%.2f)\n",
                    round, published.seconds, published.report.connections, mirrored,
                    published.seconds / mirrored, parallel, published.seconds / parallel);
        ours = std::min(ours, published.seconds);
        lftp = std::min(lftp, mirrored);
        lftpParallel = std::min(lftpParallel, parallel);
    }
    const double ratio = ours / lftp;
    std::printf("best: publishing %.3f s, lftp %.3f s, ratio %.2f (target <= 1.0) %s; against "
                "lftp --parallel=4 %.3f s: %.2f\n",
                ours, lftp, ratio, ratio <= 1.0 ? "met" : "MISSED", lftpParallel,
                ours / lftpParallel);
    if (ratio > 1.0)
        throw Error("the publishing target was missed");
}

} // namespace

int main(int argc, char* argv[]) {
    return RunBenchmark(argc, argv, "bench_publish_sftp", Run);
}
