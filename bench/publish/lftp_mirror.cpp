/*
 * Runs lftp as a separate process to mirror a folder to a test server and times it. It also
 * empties the server's folder between rounds so that each run starts from nothing.
 */
#include "bench/publish/lftp_mirror.h"

#include "store/error.h"
#include "tests/publish/test_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

double MirrorWithLftp(const TestServer& server, const QString& source, const QString& home,
                      const QString& settings, int connections) {
    const QString host = server.HostAndPort();
    const QString url =
        host.contains(QStringLiteral("://")) ? host : QStringLiteral("ftp://") + host;
    // The settings come first so that TLS or ssh options are in place before open. QString::arg
    // fills the lowest placeholders still left: the first call fills %1 to %3, the second fills %4
    // and %5, and the last fills every %6 with the connection count.
    const QString script =
        settings +
        QStringLiteral("set ftp:passive-mode true; set net:max-retries 1; "
                       "set net:connection-limit %6; set mirror:parallel-transfer-count %6; "
                       "open -u %1,%2 %3; "
                       "mirror -R --parallel=%6 --no-perms --no-symlinks %4 %5")
            .arg(server.UserName(), server.Password(), url)
            .arg(source, server.RemoteDirectory())
            .arg(connections);
    QProcess lftp;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // lftp and its ssh look for their configuration and keys under this HOME, not the user's.
    environment.insert(QStringLiteral("HOME"), home);
    lftp.setProcessEnvironment(environment);
    // With the channels merged, readAll on failure returns lftp's errors along with its output.
    lftp.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    lftp.start(QStringLiteral("lftp"), {QStringLiteral("-c"), script});
    // The run fails if it has not ended within 600000 ms (ten minutes) or if it ends with a
    // non-zero exit code.
    if (!lftp.waitForFinished(600000) || lftp.exitCode() != 0) {
        throw quillery::Error("lftp failed: " + lftp.readAll().toStdString());
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void EmptyFolder(const QString& path) {
    QDir folder(path);
    // Only plain and hidden files are removed; subfolders stay. The first file that cannot be
    // removed stops the emptying with an error.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (!folder.remove(name))
            throw quillery::Error("cannot remove " + name.toStdString());
    }
}
