// A publishing run killed with SIGKILL in the middle of a large upload
// leaves no truncated file under a final name, the old index in place and
// no file marked published that the server did not confirm; the next run
// completes the site and leaves no temporary name behind; over FTP and
// over SFTP.
#include "store/atomic_write.h"
#include "store/site_folder.h"
#include "tests/publish/local_ftp_server.h"
#include "tests/publish/local_ssh_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace quillery;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Random(qsizetype size, quint32 seed) {
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
    return data;
}

} // namespace

class TestPublishKilled : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killedDuringAnUpload_data();
    void killedDuringAnUpload();

private:
    void StartChild(QProcess& child, const QString& site, const TestServer& server) {
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child's site key goes to the throwaway place this process
        // uses, and its home (SSH keys, known hosts) is this one's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_settings.path());
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.remove(QStringLiteral("SSH_AUTH_SOCK"));
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(QUILLERY_PUBLISH_CHILD),
                    {site, server.HostAndPort(), server.UserName(), server.Password(),
                     server.RemoteDirectory()});
        QVERIFY(child.waitForStarted(10000));
    }

    QTemporaryDir m_settings;
    QTemporaryDir m_home;
};

// Names in the server's directory that are the run's temporary files.
QStringList TemporaryNames(const TestServer& server) {
    return QDir(server.LocalDirectory()).entryList({QStringLiteral("_quillery-*")}, QDir::Files);
}

void TestPublishKilled::initTestCase() {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    qputenv("HOME", QFile::encodeName(m_home.path()));
}

void TestPublishKilled::killedDuringAnUpload_data() {
    QTest::addColumn<bool>("sftp");
    QTest::addColumn<int>("bigSize");
    // An FTP server taking 256 KB a second; over SFTP on this machine a file
    // that large takes long enough.
    QTest::addRow("ftp") << false << 2 * 1024 * 1024;
    QTest::addRow("sftp") << true << 128 * 1024 * 1024;
}

void TestPublishKilled::killedDuringAnUpload() {
    QFETCH(bool, sftp);
    QFETCH(int, bigSize);
    FtpFaults slow;
    slow.throttle = 256 * 1024;
    const std::unique_ptr<TestServer> started =
        sftp ? std::unique_ptr<TestServer>(std::make_unique<LocalSshServer>())
             : std::make_unique<LocalFtpServer>(FtpServerKind::Faulty, slow);
    TestServer& server = *started;
    QTemporaryDir folder;
    const QString site = folder.path() + u'/';
    const QString remote = server.LocalDirectory() + u'/';
    const auto write = [&](const QMap<QString, QByteArray>& files) {
        for (auto it = files.begin(); it != files.end(); ++it) {
            WriteFileAtomically(site + it.key(), it.value());
            QVERIFY(SetChanged(site + it.key()));
        }
    };
    const QMap<QString, QByteArray> old = {
        {QStringLiteral("a.htm"), Random(10 * 1024, 1)},
        {QStringLiteral("b.jpg"), Random(20 * 1024, 2)},
        {QStringLiteral("index"),
         QByteArray("index=new Array(new Array(\"A\",\"a.htm\",\"\",\"\",\"\",null));")},
        {QStringLiteral("z-big.bin"), Random(1024, 3)},
    };
    write(old);
    server.Admit(site);
    QProcess first;
    StartChild(first, site, server);
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);

    // A new version of every file; the big one takes seconds to go up.
    QMap<QString, QByteArray> files = {
        {QStringLiteral("a.htm"), Random(10 * 1024, 4)},
        {QStringLiteral("b.jpg"), Random(20 * 1024, 5)},
        {QStringLiteral("c.htm"), Random(1024, 6)},
        {QStringLiteral("index"),
         QByteArray("index=new Array(new Array(\"A\",\"a.htm\",\"\",\"\",\"\",null),"
                    "new Array(\"C\",\"c.htm\",\"\",\"\",\"\",null));")},
        {QStringLiteral("z-big.bin"), Random(bigSize, 7)},
    };
    write(files);
    QProcess second;
    StartChild(second, site, server);
    // Killed while the big file goes up, once a page sent beside it over
    // another connection is published.
    const auto bigUnderWay = [&] {
        const QStringList temporary = TemporaryNames(server);
        return std::any_of(temporary.begin(), temporary.end(),
                           [&](const QString& name) {
                               return name.endsWith(QStringLiteral("-z-big.bin")) &&
                                      QFileInfo(remote + name).size() >= 256 * 1024;
                           }) &&
               IsPublishedWord(FileAttributes(site + QStringLiteral("a.htm")));
    };
    QVERIFY(QTest::qWaitFor(bigUnderWay, 30000));
    second.kill();
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::CrashExit);

    // Every file under its final name is whole: the old one or the new one.
    // index is the old one; what is published is what the server holds.
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QByteArray onServer = ReadAll(remote + it.key());
        const bool wasThere = old.contains(it.key());
        QVERIFY2(onServer == it.value() || (wasThere && onServer == old.value(it.key())) ||
                     (!wasThere && !QFileInfo::exists(remote + it.key())),
                 qPrintable(it.key()));
        if (IsPublishedWord(FileAttributes(site + it.key())))
            QVERIFY2(onServer == it.value(), qPrintable(it.key()));
    }
    QCOMPARE(ReadAll(remote + QStringLiteral("index")), old.value(QStringLiteral("index")));
    QCOMPARE(ReadAll(remote + QStringLiteral("z-big.bin")), old.value(QStringLiteral("z-big.bin")));
    QCOMPARE(FileAttributes(site + QStringLiteral("z-big.bin")), std::uint32_t(kAttrNormal));
    QVERIFY(IsPublishedWord(FileAttributes(site + QStringLiteral("a.htm"))));

    // The next run completes the site and takes the temporary file away.
    QProcess third;
    StartChild(third, site, server);
    QVERIFY(third.waitForFinished(60000));
    QCOMPARE(third.exitCode(), 0);
    QVERIFY(third.readAllStandardOutput().startsWith("Синхронизация проведена "));
    for (auto it = files.begin(); it != files.end(); ++it) {
        QVERIFY2(ReadAll(remote + it.key()) == it.value(), qPrintable(it.key()));
        QVERIFY2(IsPublishedWord(FileAttributes(site + it.key())), qPrintable(it.key()));
    }
    QCOMPARE(TemporaryNames(server), QStringList());
}

QTEST_GUILESS_MAIN(TestPublishKilled)
#include "tst_publish_killed.moc"
