// The publishing run against real servers started on 127.0.0.1 (and ::1):
// the order in which files reach the server, whole files through a
// temporary name, index held back while what it names is missing, guarded
// deletions, files changed by other programs, and listings real servers give.
// What is no detail of FTP runs over SFTP to OpenSSH too.
#include "publish/ftp_client.h"
#include "publish/ftp_remote_folder.h"
#include "publish/publish_run.h"
#include "publish/remote_folders.h"
#include "publish/site_trust.h"
#include "store/atomic_write.h"
#include "store/error.h"
#include "store/site_folder.h"
#include "tests/publish/local_ftp_server.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>

using namespace quillery;
Q_DECLARE_METATYPE(FtpServerKind)
Q_DECLARE_METATYPE(TestServerKind)

namespace {

using Kind = TPublishEntry::Kind;

// ReadAll returns the marker "<missing>" instead of an empty array when the file cannot be opened,
// so a missing file never compares equal to an expected empty one.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Write stops the whole test binary through qFatal if the file cannot be opened or fewer bytes are
// written than given, so a fixture is never left half set up.
void Write(const QString& path, const QByteArray& data) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
}

// An index naming the given pages.
QByteArray IndexOf(const QStringList& pages) {
    // For {"a.htm", "b.htm"} this builds index=new Array(new Array("T","a.htm","","","",null),new
    // Array("T","b.htm","","","",null)); an empty list skips the loop and gives index=new
    // Array();.
    QByteArray text = "index=new Array(";
    for (const QString& page : pages)
        text += (page == pages.first() ? "" : ",") + QByteArray("new Array(\"T\",\"") +
                page.toLatin1() + "\",\"\",\"\",\"\",null)";
    return text + ");";
}

// A site of two pages, a picture, a style sheet and index, every file
// changed; its folder ends in '/'.
struct Site {
    // The folder must stay declared before path, because members are initialised in declaration
    // order and path is read from the folder.
    QTemporaryDir folder;
    QString path = folder.path() + u'/';

    // The index names a.htm and b.htm only, b.htm refers to pic.jpg, and site.css is named by
    // neither, so every kind of file is present.
    Site() {
        Put(QStringLiteral("index"), IndexOf({QStringLiteral("a.htm"), QStringLiteral("b.htm")}));
        Put(QStringLiteral("a.htm"), "<p>A</p>");
        Put(QStringLiteral("b.htm"), "<p>B <img src=pic.jpg></p>");
        Put(QStringLiteral("pic.jpg"), "picture");
        Put(QStringLiteral("site.css"), "p {}");
    }
    // Each write goes through WriteFileAtomically and then SetChanged on the same path, so tests
    // that add or edit a file after construction also get a changed file.
    void Put(const QString& name, const QByteArray& data) const {
        WriteFileAtomically(path + name, data);
        SetChanged(path + name);
    }
    // Names and bytes of the site's files, as they should be on the server.
    QMap<QString, QByteArray> Files() const {
        QMap<QString, QByteArray> files;
        // QDir::Hidden brings in dot files such as .htaccess, and QDir::Files leaves directories
        // out, so a cgi-bin folder on the server never enters the comparison.
        for (const QString& name : QDir(path).entryList(QDir::Files | QDir::Hidden))
            files.insert(name, ReadAll(path + name));
        return files;
    }
};

// The server's files are read straight from the local directory the test server serves, not over
// the protocol, with the same filter as Site::Files, so the two maps compare directly.
QMap<QString, QByteArray> FilesOn(const TestServer& server) {
    QMap<QString, QByteArray> files;
    const QString dir = server.LocalDirectory() + u'/';
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, ReadAll(dir + name));
    return files;
}

// Answers questions as told and can act once the run has its plan.
class Watcher final : public TPublishProgress {
public:
    // siteFolderGoneDeletesNothing uses this hook to move the site folder away after planning but
    // before any file is sent.
    void Planned(int) override {
        if (onPlanned)
            onPlanned();
    }
    // Every question is recorded and gets the same fixed answer, so a test can check both how many
    // questions came and what they said.
    bool Ask(const QString& text) override {
        questions << text;
        return answer;
    }
    std::function<void()> onPlanned;
    QStringList questions;
    bool answer = false;
};

TPublishReport Publish(TestServer& server, const QString& site, TPublishProgress& progress) {
    // Each call starts from a fresh client with the publishing configuration and a 20-second read
    // timeout, so no connection state carries over between runs of one test.
    FtpClient client;
    ConfigureForPublishing(client);
    client.SetReadTimeout(std::chrono::milliseconds(20000));
    // The questions left are the run's own.
    server.Admit(site);
    // The account is built from the test server's address, credentials and remote directory;
    // RemoteFolderFor then picks the folder for that host, FTP or SFTP.
    const TFtpAccount account{server.HostAndPort(), server.UserName(), server.Password(),
                              server.RemoteDirectory()};
    const std::unique_ptr<TRemoteFolder> folder = RemoteFolderFor(account.Host, client);
    // The run is built on *folder; locals are destroyed in reverse order, so the folder outlives
    // the run.
    TPublishRun run(*folder, site, account, progress, {});
    return run.Run();
}

TPublishReport Publish(TestServer& server, const QString& site) {
    // A plain TPublishProgress is enough for tests that neither watch the plan nor need a
    // particular answer.
    TPublishProgress progress;
    return Publish(server, site, progress);
}

// The names are sorted, so comparisons do not depend on the order in which the run reported its
// entries.
QStringList Names(const TPublishReport& report, Kind kind) {
    QStringList names;
    for (const TPublishEntry& entry : report.entries)
        if (entry.kind == kind)
            names << entry.name;
    names.sort();
    return names;
}

QString Text(const TPublishReport& report) {
    // The C locale keeps the report text the same on every machine the tests run on.
    return PublishReportText(report, QLocale::c());
}

bool CompletedWithoutErrors(const TPublishReport& report) {
    // A Completed outcome alone is not enough: a run that completes with failed files also fails
    // this check.
    return report.outcome == TPublishOutcome::Completed && report.Failures() == 0;
}

// Three FTP servers and OpenSSH for SFTP, so each test using this list runs four times.
void AddServers() {
    QTest::addColumn<TestServerKind>("kind");
    QTest::addRow("vsftpd") << TestServerKind::Vsftpd;
    QTest::addRow("pyftpdlib") << TestServerKind::Pyftpdlib;
    QTest::addRow("proftpd") << TestServerKind::Proftpd;
    QTest::addRow("openssh") << TestServerKind::Openssh;
}

// One FTP server and the SFTP one.
void AddProtocols() {
    QTest::addColumn<TestServerKind>("kind");
    QTest::addRow("ftp") << TestServerKind::Pyftpdlib;
    QTest::addRow("sftp") << TestServerKind::Openssh;
}

} // namespace

class TestPublishRun final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesThenIndexThenDeletions_data() { AddServers(); }
    void pagesThenIndexThenDeletions();
    void serverThatRefusesRenaming_data();
    void serverThatRefusesRenaming();
    void failedPageKeepsIndexAndDeletions();
    void deletionQuestion_data();
    void deletionQuestion();
    void siteFolderGoneDeletesNothing_data() { AddProtocols(); }
    void siteFolderGoneDeletesNothing();
    void pictureRewrittenElsewhereIsSent_data();
    void pictureRewrittenElsewhereIsSent();
    void emptyDirectoryAndDotFiles_data();
    void emptyDirectoryAndDotFiles();
    void publishingOverIPv6();
    void serverTakesFewerConnections_data();
    void serverTakesFewerConnections();
    void connectionDroppedDuringUpload_data();
    void connectionDroppedDuringUpload();

private:
    // Holds the settings path and the HOME directory for the whole test case; as a member it lives
    // until every test has finished.
    QTemporaryDir m_settings;
};

// Site keys go to a throwaway place, and so does the home where SSH keys
// and known hosts are looked for; no agent of the user's is asked.
void TestPublishRun::initTestCase() {
    QVERIFY(m_settings.isValid());
    // QSettings in INI format at user scope is pointed here, so saved site keys never touch the
    // real user's settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    qputenv("HOME", QFile::encodeName(m_settings.filePath(QStringLiteral("home"))));
    // Without SSH_AUTH_SOCK the SFTP client cannot reach a running agent of the user's.
    qunsetenv("SSH_AUTH_SOCK");
}

void TestPublishRun::pagesThenIndexThenDeletions() {
    QFETCH(TestServerKind, kind);
    const std::unique_ptr<TestServer> server = StartTestServer(kind);
    const QString remote = server->LocalDirectory() + u'/';
    // The server starts with an index naming only old.htm, two files the site lacks and an older
    // a.htm, so it has replacements as well as deletions.
    Write(remote + QStringLiteral("index"), IndexOf({QStringLiteral("old.htm")}));
    Write(remote + QStringLiteral("old.htm"), "old page");
    Write(remote + QStringLiteral("old.jpg"), "old picture");
    Write(remote + QStringLiteral("a.htm"), "old A");
    const Site site;

    const TPublishReport report = Publish(*server, site.path);
    QVERIFY2(CompletedWithoutErrors(report), qPrintable(Text(report)));
    QCOMPARE(FilesOn(*server), site.Files());
    const QStringList events = server->Events();
    // Seven events: four puts of the non-index files, then the index, then the two deletions;
    // a.htm and index are overwritten, so they are not deleted.
    QCOMPARE(events.size(), 7);
    // The four page puts may come in any order, so they are sorted before comparison; the index
    // must be exactly the fifth event.
    QStringList pages = events.mid(0, 4);
    pages.sort();
    QCOMPARE(pages, QStringList({QStringLiteral("put a.htm"), QStringLiteral("put b.htm"),
                                 QStringLiteral("put pic.jpg"), QStringLiteral("put site.css")}));
    QCOMPARE(events[4], QStringLiteral("put index"));
    // Only old.htm and old.jpg are deleted, and only after the index that no longer names them has
    // gone up.
    QStringList deletions = events.mid(5);
    deletions.sort();
    QCOMPARE(deletions,
             QStringList({QStringLiteral("del old.htm"), QStringLiteral("del old.jpg")}));
    QVERIFY(report.remarks.empty());

    // Published: the next run sends index alone and deletes nothing.
    const TPublishReport again = Publish(*server, site.path);
    QVERIFY2(CompletedWithoutErrors(again), qPrintable(Text(again)));
    QCOMPARE(server->Events().mid(7), QStringList({QStringLiteral("put index")}));
}

void TestPublishRun::serverThatRefusesRenaming_data() {
    // With refuseRename the server refuses RNFR altogether; otherwise refuseReplace makes only a
    // rename onto an existing name fail.
    QTest::addColumn<bool>("refuseRename");
    QTest::addColumn<QString>("remark");
    QTest::addRow("RNFR refused") << true << QStringLiteral("без временного имени");
    QTest::addRow("renaming over a file refused") << false << QStringLiteral("удалялся");
}

void TestPublishRun::serverThatRefusesRenaming() {
    QFETCH(bool, refuseRename);
    QFETCH(QString, remark);
    FtpFaults faults;
    faults.refuseRename = refuseRename;
    faults.refuseReplace = !refuseRename;
    LocalFtpServer server(FtpServerKind::Faulty, faults);
    const QString remote = server.LocalDirectory() + u'/';
    Write(remote + QStringLiteral("index"), IndexOf({QStringLiteral("a.htm")}));
    Write(remote + QStringLiteral("a.htm"), "old A");
    Write(remote + QStringLiteral("b.htm"), "old B");
    const Site site;

    const TPublishReport report = Publish(server, site.path);
    // Either fault still lets all five files arrive whole, with exactly one remark, and that
    // remark must also appear in the report text.
    QVERIFY2(CompletedWithoutErrors(report), qPrintable(Text(report)));
    QCOMPARE(FilesOn(server), site.Files());
    QCOMPARE(report.remarks.size(), std::size_t(1));
    QVERIFY2(report.remarks.front().contains(remark), qPrintable(report.remarks.front()));
    QVERIFY(Text(report).contains(report.remarks.front()));
    QCOMPARE(Names(report, Kind::Uploaded).size(), 5);
}

void TestPublishRun::failedPageKeepsIndexAndDeletions() {
    FtpFaults faults;
    // Only storing b.htm is refused, so every other file goes up normally.
    faults.refuseStore = {QStringLiteral("b.htm")};
    LocalFtpServer server(FtpServerKind::Faulty, faults);
    const QString remote = server.LocalDirectory() + u'/';
    const QByteArray oldIndex = IndexOf({QStringLiteral("a.htm")});
    Write(remote + QStringLiteral("index"), oldIndex);
    Write(remote + QStringLiteral("stale.htm"), "stale");
    const Site site;

    const TPublishReport report = Publish(server, site.path);
    QCOMPARE(report.outcome, TPublishOutcome::Completed);
    QCOMPARE(report.Failures(), 1);
    // The old index names only a.htm, so keeping it means the server's index never names the
    // missing b.htm.
    QCOMPARE(ReadAll(remote + QStringLiteral("index")), oldIndex);
    QCOMPARE(ReadAll(remote + QStringLiteral("stale.htm")), QByteArray("stale"));
    // Both the index and the deletion of stale.htm are reported as Held, not as failures;
    // Failures() counts only b.htm.
    QCOMPARE(Names(report, Kind::Held),
             QStringList({QStringLiteral("index"), QStringLiteral("stale.htm")}));
    QVERIFY2(Text(report).contains(QStringLiteral("b.htm")), qPrintable(Text(report)));
    // Files that did not go up keep kAttrNormal, so the next run sees them as changed; a.htm,
    // which did arrive, carries the published mark.
    QCOMPARE(FileAttributes(site.path + QStringLiteral("index")), std::uint32_t(kAttrNormal));
    QCOMPARE(FileAttributes(site.path + QStringLiteral("b.htm")), std::uint32_t(kAttrNormal));
    QVERIFY(IsPublishedWord(FileAttributes(site.path + QStringLiteral("a.htm"))));
    // The rest went up whole, and no temporary name stays.
    QCOMPARE(ReadAll(remote + QStringLiteral("pic.jpg")), QByteArray("picture"));
    // Every file left on the server is checked, so an interrupted or refused upload must not leave
    // a temporary name behind.
    for (const QString& name : FilesOn(server).keys())
        QVERIFY2(!IsTemporaryRemoteName(name.toStdString()), qPrintable(name));
}

void TestPublishRun::deletionQuestion_data() {
    QTest::addColumn<TestServerKind>("kind");
    QTest::addColumn<bool>("indexOnServer");
    QTest::addColumn<int>("strangers");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    // Without an index on the server even three unknown files bring a question; with one, twelve
    // bring a question and ten are deleted without one.
    for (const auto& [protocol, kind] : {std::pair("ftp", TestServerKind::Pyftpdlib),
                                         std::pair("sftp", TestServerKind::Openssh)}) {
        // Dir pointing at a directory of the host's own files.
        QTest::addRow("%s, no index, answered Нет", protocol)
            << kind << false << 3 << false << true;
        QTest::addRow("%s, no index, answered Да", protocol) << kind << false << 3 << true << true;
        QTest::addRow("%s, most of the server, Нет", protocol)
            << kind << true << 12 << false << true;
        QTest::addRow("%s, a few stale files", protocol) << kind << true << 10 << false << false;
    }
}

void TestPublishRun::deletionQuestion() {
    // Each row fixes whether the question must come, and the answer that the Watcher gives.
    QFETCH(bool, indexOnServer);
    QFETCH(int, strangers);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(TestServerKind, kind);
    const std::unique_ptr<TestServer> server = StartTestServer(kind);
    const QString remote = server->LocalDirectory() + u'/';
    if (indexOnServer)
        Write(remote + QStringLiteral("index"), "index=new Array();");
    QStringList names;
    for (int i = 0; i < strangers; ++i) {
        // Names are zero-padded to two digits so that sorting keeps creation order: unpadded,
        // host-10.txt would sort before host-2.txt and break the comparison with the sorted
        // Names() list.
        names << QStringLiteral("host-%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        Write(remote + names.last(), "theirs");
    }
    // The cgi-bin directory must survive whatever the answer, since deletions cover files only.
    QVERIFY(QDir(remote).mkdir(QStringLiteral("cgi-bin")));
    const Site site;
    Watcher watcher;
    watcher.answer = answer;

    const TPublishReport report = Publish(*server, site.path, watcher);
    QVERIFY2(CompletedWithoutErrors(report), qPrintable(Text(report)));
    QCOMPARE(watcher.questions.size(), asked ? 1 : 0);
    if (asked) {
        const QString question = watcher.questions.front();
        QVERIFY(question.startsWith(
            QString::fromUtf8("Удалить с сервера файлы, которых нет в папке сайта?")));
        for (const QString& name : names)
            QVERIFY2(question.contains(name), qPrintable(question));
        // The question must list every unknown file and end with their count.
        QVERIFY(question.endsWith(QString::fromUtf8("Всего файлов: %1").arg(strangers)));
    }
    // Files are kept only when the question came and was answered no; without a question they are
    // deleted.
    const bool kept = asked && !answer;
    for (const QString& name : names)
        QCOMPARE(QFile::exists(remote + name), kept);
    QCOMPARE(Names(report, Kind::Kept), kept ? names : QStringList());
    QCOMPARE(Names(report, Kind::Deleted), kept ? QStringList() : names);
    QVERIFY(QFileInfo(remote + QStringLiteral("cgi-bin")).isDir());
    // Whatever happens to the other files, the server's index must end up equal to the site's.
    QCOMPARE(ReadAll(remote + QStringLiteral("index")),
             ReadAll(site.path + QStringLiteral("index")));
}

// The site folder goes away (an unplugged disk) once the run has its plan:
// what is on the server stays.
void TestPublishRun::siteFolderGoneDeletesNothing() {
    QFETCH(TestServerKind, kind);
    const std::unique_ptr<TestServer> server = StartTestServer(kind);
    const QString remote = server->LocalDirectory() + u'/';
    Site site;
    // A first run publishes the site, so the second run has only the edited a.htm to send and
    // stale.htm to delete.
    QVERIFY(CompletedWithoutErrors(Publish(*server, site.path)));
    Write(remote + QStringLiteral("stale.htm"), "stale");
    const QMap<QString, QByteArray> before = FilesOn(*server);
    site.Put(QStringLiteral("a.htm"), "<p>A, edited</p>");
    const QString away = site.folder.path() + QStringLiteral("-away");
    Watcher watcher;
    watcher.onPlanned = [&] {
        // The site folder is renamed away once the plan exists, so the run planned with a.htm and
        // stale.htm but cannot find the site when it sends.
        QVERIFY(QDir().rename(site.folder.path(), away));
    };

    const TPublishReport report = Publish(*server, site.path, watcher);
    // The folder is moved back before any check, because a failed QCOMPARE returns early and
    // QTemporaryDir must find its folder to remove it.
    QVERIFY(QDir().rename(away, site.folder.path()));
    // The server must be unchanged: the edited a.htm was not sent and stale.htm stays, reported as
    // Held, with no question asked.
    QCOMPARE(FilesOn(*server), before);
    QCOMPARE(Names(report, Kind::Deleted), QStringList());
    QVERIFY(Names(report, Kind::Held).contains(QStringLiteral("stale.htm")));
    QVERIFY(watcher.questions.isEmpty());
}

void TestPublishRun::pictureRewrittenElsewhereIsSent_data() {
    QTest::addColumn<TestServerKind>("kind");
    QTest::addColumn<QString>("how");
    // vsftpd stands for FTP and OpenSSH for SFTP; each protocol is tried with the three ways
    // another program can rewrite the picture.
    for (const auto& [protocol, kind] :
         {std::pair("ftp", TestServerKind::Vsftpd), std::pair("sftp", TestServerKind::Openssh)}) {
        QTest::addRow("%s, written in place, mark kept", protocol) << kind << "in place";
        QTest::addRow("%s, same size, mark kept", protocol) << kind << "same size";
        QTest::addRow("%s, replaced through a rename, no mark", protocol) << kind << "rename";
    }
}

void TestPublishRun::pictureRewrittenElsewhereIsSent() {
    QFETCH(TestServerKind, kind);
    QFETCH(QString, how);
    const std::unique_ptr<TestServer> server = StartTestServer(kind);
    const Site site;
    QVERIFY(CompletedWithoutErrors(Publish(*server, site.path)));
    const QString picture = site.path + QStringLiteral("pic.jpg");
    // After the first run the picture carries the published mark that the next run compares
    // against.
    QVERIFY(IsPublishedWord(FileAttributes(picture)));

    // Another program writes the picture.
    if (how == QLatin1String("rename")) {
        // The new bytes go to edited.tmp and are renamed over the picture, so pic.jpg becomes a
        // new file without the mark.
        Write(site.path + QStringLiteral("edited.tmp"), "a new picture");
        QCOMPARE(::rename(QFile::encodeName(site.path + QStringLiteral("edited.tmp")).constData(),
                          QFile::encodeName(picture).constData()),
                 0);
    } else {
        // "picture" and "PICTURE" are both 7 bytes, so in the same-size row only the changed time
        // can show the edit.
        Write(picture, how == QLatin1String("same size") ? "PICTURE" : "a new picture");
        // Whatever the clock's grain, the time differs from the mark's.
        const timespec times[2] = {{0, UTIME_OMIT}, {1900000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(picture).constData(), times, 0), 0);
    }
    const TPublishReport report = Publish(*server, site.path);
    QVERIFY2(CompletedWithoutErrors(report), qPrintable(Text(report)));
    // Only the picture and the index, which every run sends, go up; the unchanged pages are not
    // sent again.
    QCOMPARE(Names(report, Kind::Uploaded),
             QStringList({QStringLiteral("index"), QStringLiteral("pic.jpg")}));
    QCOMPARE(ReadAll(server->LocalDirectory() + QStringLiteral("/pic.jpg")), ReadAll(picture));
    // After sending, the picture is marked published again, so a third run would skip it.
    QVERIFY(IsPublishedWord(FileAttributes(picture)));
}

void TestPublishRun::emptyDirectoryAndDotFiles_data() {
    QTest::addColumn<FtpServerKind>("kind");
    QTest::addColumn<bool>("denyMlsd");
    QTest::addColumn<bool>("dotFilesListed");
    // dotFilesListed says whether the listing the run gets names .htaccess: the MLSD rows do, the
    // name-listing rows do not.
    QTest::addRow("proftpd, MLSD") << FtpServerKind::Proftpd << false << true;
    // Its name listing answers 450 "No files found" in an empty directory.
    QTest::addRow("proftpd, name listing") << FtpServerKind::Proftpd << true << false;
    QTest::addRow("pyftpdlib, MLSD") << FtpServerKind::Pyftpdlib << false << true;
    QTest::addRow("vsftpd, name listing") << FtpServerKind::Vsftpd << false << false;
}

void TestPublishRun::emptyDirectoryAndDotFiles() {
    QFETCH(FtpServerKind, kind);
    QFETCH(bool, denyMlsd);
    QFETCH(bool, dotFilesListed);
    FtpFaults faults;
    faults.denyMlsd = denyMlsd;
    LocalFtpServer server(kind, faults);
    const Site site;
    // The dot file is added after construction and gets the changed state like the others.
    site.Put(QStringLiteral(".htaccess"), "Options -Indexes\n");

    // The first run goes into an empty remote directory, so the listing the run receives has
    // nothing in it.
    const TPublishReport first = Publish(server, site.path);
    QVERIFY2(CompletedWithoutErrors(first), qPrintable(Text(first)));
    QVERIFY(PublishStatusText(first, QLocale::c())
                .startsWith(QString::fromUtf8("Синхронизация проведена ")));
    QCOMPARE(FilesOn(server), site.Files());

    // Sent once; listed, it is not sent again.
    const TPublishReport second = Publish(server, site.path);
    QVERIFY2(CompletedWithoutErrors(second), qPrintable(Text(second)));
    // Where the listing names .htaccess it is seen as already there; where it does not, the file
    // is sent again on every run.
    QCOMPARE(Names(second, Kind::Uploaded).contains(QStringLiteral(".htaccess")), !dotFilesListed);

    // Deleted locally, it goes from the server where the listing names it.
    QVERIFY(QFile::remove(site.path + QStringLiteral(".htaccess")));
    const TPublishReport third = Publish(server, site.path);
    QVERIFY2(CompletedWithoutErrors(third), qPrintable(Text(third)));
    // A file the listing cannot name cannot be deleted either, so on name-listing servers
    // .htaccess stays on the server.
    QCOMPARE(QFile::exists(server.LocalDirectory() + QStringLiteral("/.htaccess")),
             !dotFilesListed);
}

void TestPublishRun::publishingOverIPv6() {
    // The optional lets a failed server start be caught in the try block without a
    // default-constructed server.
    std::optional<LocalFtpServer> server;
    try {
        server.emplace(FtpServerKind::VsftpdIPv6);
    } catch (const Error& error) {
        // Only a machine without ::1 may skip.
        QTcpServer probe;
        // If ::1 can be bound, the server's failure is a real error and the test fails with its
        // message.
        if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
            QSKIP("::1 cannot be bound on this machine");
        QFAIL(error.what());
    }
    const Site site;
    const TPublishReport report = Publish(*server, site.path);
    QVERIFY2(CompletedWithoutErrors(report), qPrintable(Text(report)));
    QCOMPARE(FilesOn(*server), site.Files());
    // Over IPv6 the run must use EPSV and never send PASV.
    QVERIFY(server->ReceivedCommands().contains(QStringLiteral("EPSV")));
    QVERIFY(!server->ReceivedCommands().contains(QStringLiteral("PASV")));
}

void TestPublishRun::serverTakesFewerConnections_data() {
    QTest::addColumn<FtpServerKind>("kind");
    QTest::addColumn<int>("latencyMs");
    // The Faulty server rows delay every reply by 40 ms; vsftpd runs with no added delay.
    QTest::addRow("pyftpdlib, every reply 40 ms late") << FtpServerKind::Faulty << 40;
    QTest::addRow("vsftpd") << FtpServerKind::Vsftpd << 0;
}

// The server takes two connections of the four the run asks for: the
// others' refusal (421) is no failure, and the site arrives whole.
void TestPublishRun::serverTakesFewerConnections() {
    QFETCH(FtpServerKind, kind);
    QFETCH(int, latencyMs);
    FtpFaults faults;
    faults.latencyMs = latencyMs;
    // The server accepts two connections at once; any further connection gets a refusal.
    faults.maxConnections = 2;
    LocalFtpServer server(kind, faults);
    const Site site;
    // Twelve pages of 100 to 1200 bytes join the five site files, so 17 uploads are expected.
    for (int i = 0; i < 12; ++i)
        site.Put(QStringLiteral("p%1.htm").arg(i), QByteArray(100 * (i + 1), 'p'));

    const TPublishReport report = Publish(server, site.path);
    QVERIFY2(CompletedWithoutErrors(report), qPrintable(Text(report)));
    QCOMPARE(FilesOn(server), site.Files());
    // The report counts the connections that were accepted, and keeps the refusal reply, which
    // must start with 421.
    QCOMPARE(report.connections, 2);
    QVERIFY2(report.connectionRefusal.startsWith(QStringLiteral("421")),
             qPrintable(report.connectionRefusal));
    QVERIFY2(Text(report).contains(QString::fromUtf8(
                 "Соединений одновременно: 2\nБольше соединений сервер не принял: 421")),
             qPrintable(Text(report)));
    QCOMPARE(Names(report, Kind::Uploaded).size(), 17);
}

void TestPublishRun::connectionDroppedDuringUpload_data() {
    // The row names take 1 as a single drop and 0 as a drop on every attempt.
    QTest::addColumn<int>("drops");
    QTest::addRow("once: sent over another connection") << 1;
    QTest::addRow("every time: failed, index held") << 0;
}

// The server closes the connection a page is going up on. The page is sent
// once more over another connection; a page that never arrives is not
// published, and index does not go up without it.
void TestPublishRun::connectionDroppedDuringUpload() {
    QFETCH(int, drops);
    FtpFaults faults;
    // The fault is tied to a.htm alone, so the other files go up normally.
    faults.dropDuring = QStringLiteral("a.htm");
    faults.dropTimes = drops;
    LocalFtpServer server(FtpServerKind::Faulty, faults);
    const QString remote = server.LocalDirectory() + u'/';
    const QByteArray oldIndex = IndexOf({QStringLiteral("b.htm")});
    Write(remote + QStringLiteral("index"), oldIndex);
    const Site site;

    const TPublishReport report = Publish(server, site.path);
    QCOMPARE(report.outcome, TPublishOutcome::Completed);
    // Only with a single drop does a.htm reach the server, on the second attempt.
    const bool arrives = drops == 1;
    QCOMPARE(report.Failures(), arrives ? 0 : 1);
    QCOMPARE(Names(report, Kind::Uploaded).count(QStringLiteral("a.htm")), arrives ? 1 : 0);
    QCOMPARE(Names(report, Kind::Failed),
             arrives ? QStringList() : QStringList{QStringLiteral("a.htm")});
    // The published mark follows arrival: a page that never arrived keeps its changed state for
    // the next run.
    QCOMPARE(IsPublishedWord(FileAttributes(site.path + QStringLiteral("a.htm"))), arrives);
    QCOMPARE(QFile::exists(remote + QStringLiteral("a.htm")), arrives);
    if (arrives) {
        QCOMPARE(FilesOn(server), site.Files());
    } else {
        // When a.htm never arrives, the old index, naming only b.htm, stays and is reported as
        // Held, while the other files such as pic.jpg still go up.
        QCOMPARE(ReadAll(remote + QStringLiteral("index")), oldIndex);
        QCOMPARE(Names(report, Kind::Held), QStringList{QStringLiteral("index")});
        QCOMPARE(ReadAll(remote + QStringLiteral("pic.jpg")), QByteArray("picture"));
    }
    // Tried on the connection that broke, then once more on another.
    const QRegularExpression storeOfA(QStringLiteral("^STOR \\S*a\\.htm$"));
    // Exactly two stores of a.htm in both rows: a page is retried once and never a third time.
    QCOMPARE(server.ReceivedCommands().filter(storeOfA).size(), 2);
}

// QTEST_GUILESS_MAIN provides main without a GUI application; the moc include is needed because
// the Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestPublishRun)
#include "tst_publish_run.moc"
