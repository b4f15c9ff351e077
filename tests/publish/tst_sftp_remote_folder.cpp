// The SFTP remote folder against a real OpenSSH server started by the test
// on 127.0.0.1: how it trusts the server's key, how it logs in, and that what
// it uploads arrives byte for byte. HOME is a throwaway folder, so the
// developer's own ~/.ssh is never read or written.
#include "publish/sftp_remote_folder.h"
#include "publish/site_trust.h"
#include "publish/ssh_trust.h"
#include "store/atomic_write.h"
#include "tests/publish/local_ssh_server.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

using quillery::TRemoteEntry;
using quillery::TSftpRemoteFolder;

namespace {

// Ways a logIn row authenticates: each case in logIn sets up its own credentials before the single
// Connect call, and the passphrase cases also fill user.secrets.
enum class LogIn { Key, EncryptedKey, EncryptedKeyRetyped, Agent, Password };

// The file's bytes; the path's bytes as they are, whatever the locale.
QByteArray ReadAll(const QByteArray& path) {
    // Opened by raw bytes so that names not valid in the locale still resolve. A file that cannot
    // be opened yields the marker text rather than an empty array, so a missing upload never
    // equals the empty expected bytes of the store test's empty row.
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    QByteArray bytes;
    char buffer[65536];
    // Reads in 64 KiB chunks until read returns 0 at end of file; the 1 MiB + 3 byte upload takes
    // at least 17 chunks.
    for (ssize_t read; (read = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, read);
    ::close(fd);
    return bytes;
}

// Converts the QString with the local file-name encoding and reads through the byte overload.
QByteArray ReadAll(const QString& path) {
    return ReadAll(QFile::encodeName(path));
}

// Takes the entries by value and orders them by name, so a listing compared with QCOMPARE does not
// depend on the order in which the server returns directory entries.
std::vector<TRemoteEntry> Sorted(std::vector<TRemoteEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

// What the user answers, and what was asked.
struct User {
    // The single answer given to every host-key question: false declines, true accepts.
    bool trust = false;
    QStringList secrets; // answers to passphrase prompts, in turn; then Cancel
    // Each host-key question text, in the order asked, so tests can count the questions and check
    // their wording.
    QStringList questions;
    // Each passphrase prompt text, recorded even when the answer is Cancel.
    QStringList prompts;

    // The lambdas capture this, so the User must outlive the returned TSiteQuestions and every
    // Connect that uses it.
    quillery::TSiteQuestions Site(const QString& sitePath) {
        return {sitePath,
                [this](const QString& question) {
                    // Host-key question: records the text and answers with trust.
                    questions << question;
                    return trust;
                },
                [this](const QString& prompt) -> std::optional<QString> {
                    // Passphrase prompt: records it, then hands out the next secret; the
                    // EncryptedKeyRetyped row thus gives "wrong" first and the right passphrase
                    // second, and an empty list answers nullopt, which counts as Cancel.
                    prompts << prompt;
                    if (secrets.isEmpty())
                        return std::nullopt;
                    return secrets.takeFirst();
                }};
    }
};

// The status of the Нет that ended connecting; empty when it connected.
QString DeclinedStatus(TSftpRemoteFolder& folder, const quillery::TFtpAccount& account,
                       const quillery::TSiteQuestions& site) {
    // Catches only TDeclinedError; any other Error escapes and fails the test, so a refused login
    // is never mistaken for a decline.
    try {
        folder.Connect(account, site);
    } catch (const quillery::TDeclinedError& declined) {
        return declined.Status();
    }
    // An empty status is what the trusting rows of changedHostKey expect.
    return {};
}

// What the Error that action throws says; empty when it throws none.
QString ErrorText(const std::function<void()>& action) {
    // Catches only quillery::Error. what() is decoded as UTF-8 because the checked messages are
    // Cyrillic text; any other exception propagates.
    try {
        action();
    } catch (const quillery::Error& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// A file with these bytes, open for reading.
class SourceFile {
public:
    // Writes the bytes first, then opens them for reading, so the descriptor starts at offset 0
    // over the whole content; store() then moves that offset to show Store ignores it.
    SourceFile(const QString& path, const QByteArray& bytes) {
        quillery::WriteFileAtomically(path, bytes);
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    }
    // Folders declared after a SourceFile are destroyed first, so the descriptor stays open for as
    // long as any Store can use it.
    ~SourceFile() { ::close(m_fd); }
    int Descriptor() const { return m_fd; }

private:
    // Stays -1 if open fails.
    int m_fd = -1;
};

} // namespace

// Registers LogIn with Qt's meta-type system so that QTest::addColumn<LogIn> and QFETCH can carry
// it in a data table.
Q_DECLARE_METATYPE(LogIn)

class TestSftpRemoteFolder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each *_data slot fills the table that QtTest uses to run the slot of the same name once per
    // row.
    void logIn_data();
    void logIn();
    void logInRefused_data();
    void logInRefused();
    void passphraseCancelled();
    void keyboardInteractive_data();
    void keyboardInteractive();

    void unknownHostKeyDeclined();
    void unknownHostKeyPinned();
    void changedHostKey_data();
    void changedHostKey();

    void openDirectory_data();
    void openDirectory();
    void loginDirectory();
    void listTypes();
    void store_data();
    void store();
    void renameReplaces();
    void deleteAndIsFolder();
    void silentServer_data();
    void silentServer();

private:
    // ~/.ssh under the throwaway HOME; init recreates it empty before every test function.
    QString SshDir() const { return m_home.filePath(QStringLiteral(".ssh")); }
    // The client key that UseKey makes; logIn checks that every passphrase prompt names this path.
    QString KeyPath() const { return SshDir() + QStringLiteral("/id_ed25519"); }
    // The server's key in ~/.ssh/known_hosts.
    void KnowServer(const LocalSshServer& server);
    // ~/.ssh/id_ed25519, which the server lets in.
    void UseKey(LocalSshServer& server, const QString& passphrase = {});
    // No key path goes into the account, so key logins rely on what UseKey places under ~/.ssh. An
    // empty password means no password attempt, as the logInRefused rows show.
    quillery::TFtpAccount Account(const LocalSshServer& server, const QString& password) const;
    // Connected by key to the shared server, its directory open.
    void ConnectOpened(TSftpRemoteFolder& folder);
    // Where the server logs from now on.
    QString LogSince(const LocalSshServer& server, qsizetype start) const {
        // Slices the log from an offset taken before connecting, so lines from earlier test
        // functions on the shared server can neither satisfy nor spoil the checks.
        return server.Log().mid(start);
    }

    // initTestCase points HOME here, so ~/.ssh and known_hosts live inside it.
    QTemporaryDir m_home;
    // User-scope INI settings are redirected here, away from the developer's own settings.
    QTemporaryDir m_settings;
    // A fresh site folder for each test function, replaced in init; the site's host-key pin is
    // read from and written to it.
    std::unique_ptr<QTemporaryDir> m_site;
    // One server shared by most tests. Tests that change the host key, freeze the server or need
    // keyboard-interactive start their own LocalSshServer.
    std::unique_ptr<LocalSshServer> m_server;
};

void TestSftpRemoteFolder::initTestCase() {
    QVERIFY(m_home.isValid() && m_settings.isValid());
    // HOME changes before any key or known_hosts is written and before any Connect, so nothing
    // touches the developer's ~/.ssh.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Without an agent socket, only the Agent row offers agent keys; cleanup unsets the variable
    // again after that row.
    qunsetenv("SSH_AUTH_SOCK");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    // Started once for the whole run, after HOME and settings are redirected.
    m_server = std::make_unique<LocalSshServer>();
}

void TestSftpRemoteFolder::init() {
    // removeRecursively also succeeds when the folder is absent, so the first test passes too;
    // every test starts with no keys and no known_hosts.
    QVERIFY(QDir(SshDir()).removeRecursively());
    QVERIFY(QDir().mkpath(SshDir()));
    // Replacing the pointer deletes the previous temporary folder and with it the last test's pin.
    m_site = std::make_unique<QTemporaryDir>();
    QVERIFY(m_site->isValid());
}

void TestSftpRemoteFolder::cleanup() {
    // The Agent row points SSH_AUTH_SOCK at its own agent; unsetting the variable keeps later
    // tests from offering that agent's keys.
    qunsetenv("SSH_AUTH_SOCK");
    // By bytes: QDir cannot name a file whose name is not UTF-8.
    const std::filesystem::path upload(QFile::encodeName(m_server->LocalDirectory()).toStdString());
    // Empties the shared server's upload folder but keeps the folder itself, so every test's
    // listing starts empty; logIn expects an empty List.
    for (const auto& entry : std::filesystem::directory_iterator(upload))
        std::filesystem::remove_all(entry.path());
}

void TestSftpRemoteFolder::KnowServer(const LocalSshServer& server) {
    // Overwrites known_hosts with this one server's line, so the folder treats that server as
    // known and asks no question.
    quillery::WriteFileAtomically(SshDir() + QStringLiteral("/known_hosts"),
                                  server.KnownHostsLine());
}

void TestSftpRemoteFolder::UseKey(LocalSshServer& server, const QString& passphrase) {
    // Makes a key pair at KeyPath, protected by the passphrase when one is given, and authorizes
    // it on the server.
    LocalSshServer::MakeKey(KeyPath(), passphrase);
    server.Authorize(KeyPath());
}

quillery::TFtpAccount TestSftpRemoteFolder::Account(const LocalSshServer& server,
                                                    const QString& password) const {
    return {server.HostAndPort(), server.UserName(), password, server.RemoteDirectory()};
}

void TestSftpRemoteFolder::ConnectOpened(TSftpRemoteFolder& folder) {
    // The host is known and the key authorized before connecting, so no question or prompt arises
    // and a User with no answers suffices.
    KnowServer(*m_server);
    UseKey(*m_server);
    User user;
    folder.Connect(Account(*m_server, {}), user.Site(m_site->path()));
    // Opens the upload directory so later calls with bare names such as Store and Delete act
    // inside it.
    folder.Open(m_server->RemoteDirectory().toStdString());
}

void TestSftpRemoteFolder::logIn_data() {
    QTest::addColumn<LogIn>("method");
    // The number of passphrase prompts each row must see: one for an encrypted key, two when the
    // first secret given is wrong.
    QTest::addColumn<int>("prompts");
    QTest::addRow("key") << LogIn::Key << 0;
    QTest::addRow("encrypted key") << LogIn::EncryptedKey << 1;
    QTest::addRow("encrypted key, wrong passphrase first") << LogIn::EncryptedKeyRetyped << 2;
    QTest::addRow("agent") << LogIn::Agent << 0;
    QTest::addRow("password") << LogIn::Password << 0;
}

// A server known from known_hosts: nothing is asked but a key's passphrase.
void TestSftpRemoteFolder::logIn() {
    QFETCH(LogIn, method);
    QFETCH(int, prompts);
    // Password rows need the server's test user with a known password; without one the row is
    // skipped rather than failed.
    if (method == LogIn::Password && !m_server->PasswordLogins())
        QSKIP("password logins need root, which alone can add a test user with a known password");
    // known_hosts is written for every row, so no host-key question may be asked; this is checked
    // after Connect.
    KnowServer(*m_server);
    User user;
    QString password;
    // Kept alive until the end of the test so the agent still serves while Connect runs.
    std::unique_ptr<LocalSshAgent> agent;
    switch (method) {
    case LogIn::Key:
        UseKey(*m_server);
        break;
    case LogIn::EncryptedKey:
        UseKey(*m_server, QStringLiteral("ключ-passphrase"));
        user.secrets << QStringLiteral("ключ-passphrase");
        break;
    case LogIn::EncryptedKeyRetyped:
        UseKey(*m_server, QStringLiteral("ключ-passphrase"));
        user.secrets << QStringLiteral("wrong") << QStringLiteral("ключ-passphrase");
        break;
    case LogIn::Agent: {
        // The key lives only in the agent.
        const QString key = m_home.filePath(QStringLiteral("agent_key"));
        LocalSshServer::MakeKey(key);
        m_server->Authorize(key);
        agent = std::make_unique<LocalSshAgent>();
        agent->Add(key);
        qputenv("SSH_AUTH_SOCK", QFile::encodeName(agent->Socket()));
        break;
    }
    case LogIn::Password:
        password = m_server->Password();
        break;
    }
    TSftpRemoteFolder folder;
    folder.Connect(Account(*m_server, password), user.Site(m_site->path()));
    QVERIFY(folder.Connected());
    QCOMPARE(user.questions, QStringList());
    QCOMPARE(user.prompts.size(), prompts);
    // Every prompt must name the key file it asks about.
    for (const QString& prompt : user.prompts)
        QVERIFY2(prompt.contains(KeyPath()), qPrintable(prompt));
    // With a wrong secret first, the second prompt must begin with the retry notice.
    if (prompts == 2)
        QVERIFY(user.prompts.last().startsWith(QStringLiteral("Пароль не подошёл.")));
    // Protection reports how the server came to be trusted; a known_hosts match must say
    // known_hosts.
    QCOMPARE(folder.Protection(), QStringLiteral("SSH, ключ сервера из known_hosts"));
    folder.Open(m_server->RemoteDirectory().toStdString());
    // The upload folder was emptied by cleanup, so the listing is empty.
    QCOMPARE(folder.List(), std::vector<TRemoteEntry>());
    folder.Disconnect();
    QVERIFY(!folder.Connected());
}

void TestSftpRemoteFolder::logInRefused_data() {
    // withKey: a key is made under ~/.ssh but never authorized, so it is offered and refused.
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<QString>("password");
    // Text that the error must contain about which methods were tried.
    QTest::addColumn<QString>("tried");
    QTest::addRow("wrong password") << false << "wrong"
                                    << "пробовались: пароль";
    QTest::addRow("key not let in, no password") << true << ""
                                                 << "пробовались: ключ ";
    // With no key and no password, the error must say there is nothing to log in with rather than
    // list any attempts.
    QTest::addRow("nothing to log in with") << false << ""
                                            << "нечем войти";
}

void TestSftpRemoteFolder::logInRefused() {
    QFETCH(bool, withKey);
    QFETCH(QString, password);
    QFETCH(QString, tried);
    if (!password.isEmpty() && !m_server->PasswordLogins())
        QSKIP("password logins need root, which alone can add a test user with a known password");
    KnowServer(*m_server);
    // MakeKey without Authorize: the server refuses the key it is offered.
    if (withKey)
        LocalSshServer::MakeKey(KeyPath());
    User user;
    TSftpRemoteFolder folder;
    // If Connect succeeds, ErrorText returns an empty string, and the prefix check below fails.
    const QString text =
        ErrorText([&] { folder.Connect(Account(*m_server, password), user.Site(m_site->path())); });
    // Every refusal opens with the user's name, then a semicolon, then the detail that `tried` is
    // checked against.
    QVERIFY2(text.startsWith(QStringLiteral("Сервер SSH не принял вход пользователя «%1»; ")
                                 .arg(m_server->UserName())),
             qPrintable(text));
    QVERIFY2(text.contains(tried), qPrintable(text));
    QVERIFY(!folder.Connected());
}

// Cancel at the passphrase ends the attempt: the password is not tried.
void TestSftpRemoteFolder::passphraseCancelled() {
    KnowServer(*m_server);
    // An encrypted key while the User has no secrets, so its one prompt is answered with nullopt.
    UseKey(*m_server, QStringLiteral("secret"));
    User user;
    // Log offset taken before connecting, so only this attempt's lines are checked.
    const qsizetype logStart = m_server->Log().size();
    TSftpRemoteFolder folder;
    // The account carries the real password, so if Cancel did not end the attempt, the log would
    // show a password method.
    QCOMPARE(
        DeclinedStatus(folder, Account(*m_server, m_server->Password()), user.Site(m_site->path())),
        QString::fromUtf8(quillery::kPassphraseDeclinedStatus));
    QCOMPARE(user.prompts.size(), 1);
    QVERIFY(!folder.Connected());
    const QString log = LogSince(*m_server, logStart);
    // The public key was tried, but the password never was, though one was available.
    QVERIFY2(log.contains(QStringLiteral("method publickey")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("method password")), qPrintable(log));
}

void TestSftpRemoteFolder::keyboardInteractive_data() {
    QTest::addColumn<bool>("right");
    QTest::addRow("right password") << true;
    QTest::addRow("wrong password") << false;
}

// A server that takes passwords only as the answer to its PAM prompt.
void TestSftpRemoteFolder::keyboardInteractive() {
    QFETCH(bool, right);
    if (!m_server->PasswordLogins())
        QSKIP("password logins need root, which alone can add a test user with a known password");
    // A separate server that accepts passwords only through keyboard-interactive; it lives for
    // this test alone.
    LocalSshServer server(SshPasswords::KeyboardInteractive);
    KnowServer(server);
    User user;
    TSftpRemoteFolder folder;
    const quillery::TFtpAccount account =
        Account(server, right ? server.Password() : QStringLiteral("wrong"));
    if (right) {
        folder.Connect(account, user.Site(m_site->path()));
        // The server log proves the password went through keyboard-interactive PAM rather than the
        // plain password method.
        QVERIFY2(server.Log().contains(QStringLiteral("Accepted keyboard-interactive/pam")),
                 qPrintable(server.Log()));
        folder.Open(server.RemoteDirectory().toStdString());
        QCOMPARE(folder.List(), std::vector<TRemoteEntry>());
        return;
    }
    const QString text = ErrorText([&] { folder.Connect(account, user.Site(m_site->path())); });
    // A wrong answer must end with the tried-methods detail that names the password asked for by
    // the server.
    QVERIFY2(text.endsWith(QStringLiteral("; пробовались: пароль по запросу сервера")),
             qPrintable(text));
}

// Нет: nothing is sent, nothing kept, the developer's files untouched.
void TestSftpRemoteFolder::unknownHostKeyDeclined() {
    // No KnowServer here: init left ~/.ssh without known_hosts, so the host key is unknown, and
    // user.trust stays false, so the answer is no.
    UseKey(*m_server);
    User user;
    const qsizetype logStart = m_server->Log().size();
    TSftpRemoteFolder folder;
    QCOMPARE(
        DeclinedStatus(folder, Account(*m_server, m_server->Password()), user.Site(m_site->path())),
        QString::fromUtf8(quillery::kHostKeyDeclinedStatus));
    // Exactly one question, which must carry the address, the key type and the fingerprint, so the
    // user can check the key before answering.
    QCOMPARE(user.questions.size(), 1);
    const QString& question = user.questions.first();
    QVERIFY2(question.contains(m_server->HostAndPort()), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("Тип ключа: ssh-ed25519")), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("Отпечаток: ") + m_server->HostKeyFingerprint()),
             qPrintable(question));
    QVERIFY(!folder.Connected());
    // Declining pins nothing, creates no known_hosts and leaves the site folder empty.
    QVERIFY(quillery::ReadSiteTrust(m_site->path()).pinnedHostKey.empty());
    QVERIFY(!QFile::exists(SshDir() + QStringLiteral("/known_hosts")));
    QCOMPARE(QDir(m_site->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    const QString log = LogSince(*m_server, logStart);
    // No authentication request reached the server: the decision came before any credentials were
    // sent.
    QVERIFY2(!log.contains(QStringLiteral("userauth-request")), qPrintable(log));
}

// Да pins the key for the site, not in known_hosts; then nothing is asked.
void TestSftpRemoteFolder::unknownHostKeyPinned() {
    UseKey(*m_server);
    User user;
    // Answers yes to the host-key question.
    user.trust = true;
    // Two separate connections: the first asks and pins, the second must find the pin and ask
    // nothing, so questions stays at one.
    for (int connection = 0; connection < 2; ++connection) {
        TSftpRemoteFolder folder;
        folder.Connect(Account(*m_server, {}), user.Site(m_site->path()));
        QVERIFY(folder.Connected());
        QCOMPARE(folder.Protection(),
                 QStringLiteral("SSH, ключ сервера закреплён для этого сайта"));
    }
    QCOMPARE(user.questions.size(), 1);
    // The pin is stored as the key type, a space, then the fingerprint, the same form
    // changedHostKey builds for before and after.
    QCOMPARE(QString::fromStdString(quillery::ReadSiteTrust(m_site->path()).pinnedHostKey),
             LocalSshServer::HostKeyType() + u' ' + m_server->HostKeyFingerprint());
    // Trust is kept with the site alone: known_hosts is never created.
    QVERIFY(!QFile::exists(SshDir() + QStringLiteral("/known_hosts")));
}

void TestSftpRemoteFolder::changedHostKey_data() {
    QTest::addColumn<bool>("pinned"); // otherwise known from known_hosts
    QTest::addColumn<bool>("trust");
    QTest::addRow("pinned, Нет") << true << false;
    QTest::addRow("pinned, Да") << true << true;
    QTest::addRow("in known_hosts, Нет") << false << false;
    QTest::addRow("in known_hosts, Да") << false << true;
}

// A key that changed asks with a warning before anything is sent: Нет keeps
// the old pin and sends nothing; Да pins the new key.
void TestSftpRemoteFolder::changedHostKey() {
    QFETCH(bool, pinned);
    QFETCH(bool, trust);
    // A server of its own, so the shared one keeps its host key for the other tests.
    LocalSshServer server;
    UseKey(server);
    // The old key as type plus fingerprint, captured before the change.
    const QString before = LocalSshServer::HostKeyType() + u' ' + server.HostKeyFingerprint();
    // Pinned rows trust the old key through the site pin; the others trust it through known_hosts.
    if (pinned)
        quillery::PinHostKey(m_site->path(), before.toStdString());
    else
        KnowServer(server);
    server.ChangeHostKey();
    const QString after = LocalSshServer::HostKeyType() + u' ' + server.HostKeyFingerprint();
    // Guards the premise: the server must now present a different key.
    QVERIFY(after != before);
    const qsizetype logStart = server.Log().size();

    User user;
    user.trust = trust;
    TSftpRemoteFolder folder;
    // Declining returns the host-key decline status; trusting connects and returns an empty
    // status.
    QCOMPARE(DeclinedStatus(folder, Account(server, server.Password()), user.Site(m_site->path())),
             trust ? QString() : QString::fromUtf8(quillery::kHostKeyDeclinedStatus));
    QCOMPARE(folder.Connected(), trust);
    // On a decline, no credentials may have been sent.
    if (!trust) {
        const QString log = LogSince(server, logStart);
        QVERIFY2(!log.contains(QStringLiteral("userauth-request")), qPrintable(log));
    }
    // All four rows ask exactly one question, which must open with the changed-key warning and
    // show both keys.
    QCOMPARE(user.questions.size(), 1);
    const QString& question = user.questions.first();
    QVERIFY2(question.startsWith(
                 QStringLiteral("Внимание! Ключ сервера %1 изменился").arg(server.HostAndPort())),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("Прежний ключ: ") + before), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("Новый ключ: ") + after), qPrintable(question));
    // The pin afterwards: the new key when trusted; the old pin kept when declined; nothing when
    // the old key came only from known_hosts and was declined. For example, the row "in
    // known_hosts, Да" ends with `after` pinned.
    QCOMPARE(QString::fromStdString(quillery::ReadSiteTrust(m_site->path()).pinnedHostKey),
             trust    ? after
             : pinned ? before
                      : QString());
}

void TestSftpRemoteFolder::openDirectory_data() {
    // "<upload>": the directory as the server names it, "<absolute>": its path.
    QTest::addColumn<QString>("dir");
    // Whether Open must succeed; a failing Open must throw yet keep the session.
    QTest::addColumn<bool>("opens");
    QTest::addRow("as the server names it") << "<upload>" << true;
    // The local folder's path serves as the absolute remote path because the server runs on this
    // machine; the trailing slash must be accepted.
    QTest::addRow("absolute, trailing slash") << "<absolute>/" << true;
    QTest::addRow("missing") << "<upload>/missing" << false;
    // A path to a regular file must be refused as a directory.
    QTest::addRow("a file") << "<upload>/page.htm" << false;
}

void TestSftpRemoteFolder::openDirectory() {
    QFETCH(QString, dir);
    QFETCH(bool, opens);
    // Replaces the placeholders: for example, "<upload>/missing" becomes the server's remote
    // directory followed by /missing.
    dir.replace(QStringLiteral("<upload>"), m_server->RemoteDirectory());
    dir.replace(QStringLiteral("<absolute>"), m_server->LocalDirectory());
    // page.htm exists in every row, making the "a file" row's target a real file and the expected
    // listing non-empty.
    quillery::WriteFileAtomically(m_server->LocalDirectory() + QStringLiteral("/page.htm"), "x");
    TSftpRemoteFolder folder;
    // ConnectOpened already opens the upload directory; the Open under test replaces it.
    ConnectOpened(folder);
    if (!opens) {
        QVERIFY_THROWS_EXCEPTION(quillery::Error, folder.Open(dir.toStdString()));
        // A failed Open leaves the connection up.
        QVERIFY(folder.Connected());
        return;
    }
    folder.Open(dir.toStdString());
    const std::vector<TRemoteEntry> expected = {{"page.htm", TRemoteEntry::Type::File}};
    QCOMPARE(folder.List(), expected);
}

// No directory: the one the server logs in to.
void TestSftpRemoteFolder::loginDirectory() {
    // The expected listing holds only when the test user's home is the login directory.
    if (!m_server->PasswordLogins())
        QSKIP("the login directory is the test user's own home only as root");
    TSftpRemoteFolder folder;
    ConnectOpened(folder);
    // An empty path opens the login directory, where the upload folder is the only entry.
    folder.Open("");
    const std::vector<TRemoteEntry> expected = {{"upload", TRemoteEntry::Type::Folder}};
    QCOMPARE(folder.List(), expected);
}

void TestSftpRemoteFolder::listTypes() {
    const QString local = m_server->LocalDirectory() + u'/';
    quillery::WriteFileAtomically(local + QStringLiteral("page.htm"), "<p>");
    // A dot file must be listed too, not hidden.
    quillery::WriteFileAtomically(local + QStringLiteral(".htaccess"), "deny");
    QVERIFY(QDir().mkdir(local + QStringLiteral("images")));
    // A symbolic link to page.htm must be listed as Unknown, not followed and reported as a File.
    QVERIFY(QFile::link(local + QStringLiteral("page.htm"), local + QStringLiteral("link.htm")));
    TSftpRemoteFolder folder;
    ConnectOpened(folder);
    using Type = TRemoteEntry::Type;
    const std::vector<TRemoteEntry> expected = {{".htaccess", Type::File},
                                                {"images", Type::Folder},
                                                {"link.htm", Type::Unknown},
                                                {"page.htm", Type::File}};
    // Sorted because the server's order is not fixed.
    QCOMPARE(Sorted(folder.List()), expected);
}

void TestSftpRemoteFolder::store_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("bytes");
    // 1 MiB plus 3 bytes, so the last chunk of the transfer is partial; the fixed seed makes the
    // content the same on every run.
    QByteArray large(1024 * 1024 + 3, Qt::Uninitialized);
    QRandomGenerator generator(20261213);
    generator.fillRange(reinterpret_cast<quint32*>(large.data()), large.size() / 4);
    // An empty upload must create the target with no bytes, which ReadAll tells apart from a
    // missing file.
    QTest::addRow("empty") << QByteArray("empty.htm") << QByteArray();
    QTest::addRow("1 MB") << QByteArray("large.bin") << large;
    // "Привет.htm" in Windows-1251: the name's bytes as they are.
    QTest::addRow("Windows-1251 name")
        << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2.htm") << QByteArray("<p>\xcf\xf0\xe8\xe2\xe5\xf2");
}

// From the first byte, whatever the descriptor's offset, which stays put;
// an existing file is replaced whole.
void TestSftpRemoteFolder::store() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, bytes);
    // The target path is built in bytes, so the Windows-1251 name is checked exactly as stored.
    const QByteArray target = QFile::encodeName(m_server->LocalDirectory()) + '/' + name;
    // A 2 MiB file stored first under the same name, so the second Store must replace it whole
    // rather than overwrite its start and leave a tail.
    const SourceFile longer(m_site->filePath(QStringLiteral("longer")),
                            QByteArray(2 * 1024 * 1024, 'o'));
    const SourceFile source(m_site->filePath(QStringLiteral("source")), bytes);
    // Offset 1 for non-empty sources, yet Store must still send from byte 0; the empty file stays
    // at 0.
    const off_t offset = bytes.isEmpty() ? 0 : 1;
    QCOMPARE(::lseek(source.Descriptor(), offset, SEEK_SET), offset);
    TSftpRemoteFolder folder;
    ConnectOpened(folder);
    folder.Store(longer.Descriptor(), name.toStdString());
    folder.Store(source.Descriptor(), name.toStdString());
    // Store leaves the descriptor's offset where it was.
    QCOMPARE(::lseek(source.Descriptor(), 0, SEEK_CUR), offset);
    QVERIFY(ReadAll(target) == bytes);
}

void TestSftpRemoteFolder::renameReplaces() {
    const QString local = m_server->LocalDirectory() + u'/';
    // An existing index that the rename must overwrite.
    quillery::WriteFileAtomically(local + QStringLiteral("index"), "old");
    const SourceFile source(m_site->filePath(QStringLiteral("source")), "new");
    TSftpRemoteFolder folder;
    ConnectOpened(folder);
    // Stores under a temporary name, then renames it over the existing target.
    folder.Store(source.Descriptor(), "_quillery-0123abcd-index");
    folder.Rename("_quillery-0123abcd-index", "index");
    QCOMPARE(ReadAll(local + QStringLiteral("index")), QByteArray("new"));
    QVERIFY(!QFile::exists(local + QStringLiteral("_quillery-0123abcd-index")));
    // Renaming what is not there fails; the session goes on.
    QVERIFY_THROWS_EXCEPTION(quillery::Error, folder.Rename("missing", "index"));
    QVERIFY(folder.Connected());
    // The failed rename left index as it was.
    QCOMPARE(ReadAll(local + QStringLiteral("index")), QByteArray("new"));
}

void TestSftpRemoteFolder::deleteAndIsFolder() {
    const QString local = m_server->LocalDirectory() + u'/';
    quillery::WriteFileAtomically(local + QStringLiteral("old.htm"), "old");
    QVERIFY(QDir().mkdir(local + QStringLiteral("cgi-bin")));
    TSftpRemoteFolder folder;
    ConnectOpened(folder);
    // IsFolder is true only for a directory; a file or a missing name gives false rather than
    // throwing.
    QVERIFY(folder.IsFolder("cgi-bin"));
    QVERIFY(!folder.IsFolder("old.htm"));
    QVERIFY(!folder.IsFolder("missing"));
    folder.Delete("old.htm");
    QVERIFY(!QFile::exists(local + QStringLiteral("old.htm")));
    // Deleting a second time fails with an error that starts with the no-such-file text, followed
    // by detail.
    const QString text = ErrorText([&] { folder.Delete("old.htm"); });
    QVERIFY2(text.startsWith(QStringLiteral("нет такого файла или директории: ")),
             qPrintable(text));
    // Delete refuses a directory; the session survives and the directory remains.
    QVERIFY_THROWS_EXCEPTION(quillery::Error, folder.Delete("cgi-bin"));
    QVERIFY(folder.Connected());
    QVERIFY(QFileInfo(local + QStringLiteral("cgi-bin")).isDir());
    // Ended: nothing more reaches the server.
    folder.Disconnect();
    // After Disconnect, Delete throws and IsFolder answers false.
    QVERIFY_THROWS_EXCEPTION(quillery::Error, folder.Delete("cgi-bin"));
    QVERIFY(!folder.IsFolder("cgi-bin"));
}

void TestSftpRemoteFolder::silentServer_data() {
    QTest::addColumn<QString>("operation");
    QTest::addRow("connecting") << "connect";
    QTest::addRow("listing") << "list";
    QTest::addRow("storing") << "store";
    QTest::addRow("renaming") << "rename";
}

// A server that stops answering fails the operation after the timeout and
// ends the session, which cannot be trusted to go on.
void TestSftpRemoteFolder::silentServer() {
    QFETCH(QString, operation);
    // A server of its own, since Freeze stops it answering.
    LocalSshServer server;
    KnowServer(server);
    UseKey(server);
    const SourceFile source(m_site->filePath(QStringLiteral("source")), "page");
    User user;
    TSftpRemoteFolder folder;
    // A 2-second timeout; the expected error quotes it as "2 с".
    folder.SetTimeout(std::chrono::seconds(2));
    if (operation == QLatin1String("connect")) {
        // Frozen before Connect, so the handshake itself must time out.
        server.Freeze();
        QVERIFY_THROWS_EXCEPTION(quillery::Error,
                                 folder.Connect(Account(server, {}), user.Site(m_site->path())));
    } else {
        folder.Connect(Account(server, {}), user.Site(m_site->path()));
        folder.Open(server.RemoteDirectory().toStdString());
        // This first Store succeeds while the server still answers, giving the rename row a
        // page.htm to rename.
        folder.Store(source.Descriptor(), "page.htm");
        // From here on the server is silent.
        server.Freeze();
        const QString text = ErrorText([&] {
            if (operation == QLatin1String("list"))
                folder.List();
            else if (operation == QLatin1String("store"))
                folder.Store(source.Descriptor(), "new.htm");
            else
                folder.Rename("page.htm", "index");
        });
        QVERIFY2(text.contains(QStringLiteral("сервер не ответил за 2 с")), qPrintable(text));
    }
    // A timeout ends the session in every row, including the connect row.
    QVERIFY(!folder.Connected());
}

// Runs the tests with a QCoreApplication, without a GUI application object.
QTEST_GUILESS_MAIN(TestSftpRemoteFolder)
#include "tst_sftp_remote_folder.moc"
