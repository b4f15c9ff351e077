/*
 * Runs OpenSSH's sshd for a publishing test. The constructor fills a throwaway folder with a host
 * key, an empty authorized_keys, an optional PAM service and sshd_config, and as root with copies
 * of passwd and shadow that hold a test user. It then watches the served directory with inotify,
 * and Start launches sshd and polls its port for the SSH greeting. Freeze, Thaw and Stop signal
 * sshd and every descendant found in /proc, and ChangeHostKey is Stop, a new key, then Start on
 * the same port. Events drains the watch into m_events, which keeps everything seen so far;
 * LocalSshAgent runs ssh-agent on a socket in a folder of its own.
 */
#include "tests/publish/local_ssh_server.h"

#include "publish/publish_run.h"
#include "publish/site_trust.h"
#include "store/atomic_write.h"
#include "store/error.h"
#include "tests/publish/free_port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>
#include <crypt.h>
#include <csignal>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QString kSshd = QStringLiteral("/usr/sbin/sshd");
// Account name that MakeUser adds to the copied passwd and shadow, used only when running as root.
const QString kTestUser = QStringLiteral("quillery-sftp");

// The effective user id decides the whole mode: only root can mount the copies and serve a second
// user who logs in with a password.
bool IsRoot() {
    return geteuid() == 0;
}

// Throws rather than returning an empty array, so a missing system file or key file stops the
// setup instead of producing a file without the expected lines.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw quillery::Error("cannot read " + path.toStdString());
    return file.readAll();
}

// Runs a program to its end; throws with its output when it fails.
QByteArray Run(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // Output and errors are merged so that the exception carries everything the program printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A run that takes over 30 s, crashes or exits non-zero counts as failed; errorString explains
    // a program that never started.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw quillery::Error(program.toStdString() +
                              " failed: " + process.readAll().toStdString() +
                              process.errorString().toStdString());
    }
    return process.readAll();
}

// A user id no account of the system has.
uid_t UnusedUserId() {
    // Scans 47000 to 47999 upward and takes the first id for which getpwuid finds no entry in the
    // real system database; if all 1000 are taken, it throws.
    for (uid_t id = 47000; id < 48000; ++id)
        if (!getpwuid(id))
            return id;
    throw quillery::Error("no unused user id");
}

void KillWithTest(QProcess& process) {
    // The modifier runs in the child before exec, so the kernel sends SIGKILL to the server once
    // its parent dies, even on a crash where no destructor runs.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace

LocalSshServer::LocalSshServer(SshPasswords passwords) : m_passwords(passwords) {
    if (!m_folder.isValid())
        throw quillery::Error("cannot create a temporary folder");
    if (!QFile::exists(kSshd))
        throw quillery::Error("sshd is not installed (scripts/setup.sh)");
    // The served user's home lies inside: others must reach it.
    QFile::setPermissions(m_folder.path(), QFileDevice::Permissions(0x7755));
    // Made before MakeUser, which hands this directory and home to the test user's id.
    QDir().mkpath(LocalDirectory());
    MakeHostKey();
    MakeUser();
    // Exists from the start because sshd_config names it; Authorize appends to it later.
    quillery::WriteFileAtomically(m_folder.filePath(QStringLiteral("authorized_keys")), {});
    // Non-blocking so that Events drains whatever is pending and returns when nothing is left; it
    // is set up before sshd starts, so no upload goes unseen.
    m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0 || inotify_add_watch(m_watch, QFile::encodeName(LocalDirectory()).constData(),
                                         IN_MOVED_TO | IN_DELETE) < 0)
        throw quillery::Error("cannot watch the served directory");
    m_port = FreePort(QHostAddress::LocalHost);
    const bool pam = passwords == SshPasswords::KeyboardInteractive;
    if (pam) {
        // pam_unix checks the password against /etc/shadow, which inside the namespace is the copy
        // that holds the test user.
        quillery::WriteFileAtomically(m_folder.filePath(QStringLiteral("pam")),
                                      "auth required pam_unix.so\n"
                                      "account required pam_unix.so\n"
                                      "session required pam_permit.so\n");
    }
    // The single-argument arg fills %1 with the port, and the multi-argument arg then fills %2 to
    // %5, with both %5 getting one value. Root with Direct gives PasswordAuthentication yes and
    // KbdInteractive/UsePAM no. KeyboardInteractive gives no, then yes. A normal user with Direct
    // gives no and no, which leaves only keys. StrictModes no keeps sshd from refusing the key
    // file or home for their owner or mode.
    const QString config =
        QStringLiteral("ListenAddress 127.0.0.1\nPort %1\nHostKey %2\nAuthorizedKeysFile %3\n"
                       "PubkeyAuthentication yes\nPasswordAuthentication %4\n"
                       "KbdInteractiveAuthentication %5\nUsePAM %5\nStrictModes no\n"
                       "PidFile none\nUseDNS no\nMaxAuthTries 20\nPermitRootLogin no\n"
                       "Subsystem sftp internal-sftp\nLogLevel DEBUG1\n")
            .arg(m_port)
            .arg(m_folder.filePath(QStringLiteral("host_key")),
                 m_folder.filePath(QStringLiteral("authorized_keys")),
                 IsRoot() && !pam ? QStringLiteral("yes") : QStringLiteral("no"),
                 pam ? QStringLiteral("yes") : QStringLiteral("no"));
    quillery::WriteFileAtomically(m_folder.filePath(QStringLiteral("sshd_config")),
                                  config.toUtf8());
    // Last, because sshd reads every file written above.
    Start();
}

LocalSshServer::~LocalSshServer() {
    // The watch descriptor is closed only after the server has stopped writing into the directory.
    Stop();
    close(m_watch);
}

void LocalSshServer::MakeKey(const QString& path, const QString& passphrase) {
    // ssh-keygen asks before overwriting an existing file, so both halves are removed first;
    // ChangeHostKey depends on this.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".pub"));
    // -N with an empty passphrase leaves the private key unencrypted.
    Run(QStringLiteral("ssh-keygen"),
        {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
         QStringLiteral("-N"), passphrase, QStringLiteral("-C"), QStringLiteral("quillery-test"),
         QStringLiteral("-f"), path});
}

void LocalSshServer::MakeHostKey() {
    // sshd_config names the private half, while HostKeyFingerprint and KnownHostsLine read
    // host_key.pub.
    MakeKey(m_folder.filePath(QStringLiteral("host_key")));
}

// As root: a throwaway user with a known password, whose home is in the
// test's folder; the copies are mounted over the system's files only in
// the server's own mount namespace. Otherwise the user running the test.
void LocalSshServer::MakeUser() {
    // Without root there is no second account, so the server serves the user running the test, by
    // key only.
    if (!IsRoot()) {
        m_user = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
        return;
    }
    m_user = kTestUser;
    const uid_t id = UnusedUserId();
    // The $6$ prefix selects glibc's SHA-512 crypt with a fixed salt; failure shows as a null
    // result (an empty array) or a string starting with '*'.
    const QByteArray hash = ::crypt(Password().toUtf8().constData(), "$6$quillerysftp$");
    if (hash.isEmpty() || hash.startsWith('*'))
        throw quillery::Error("crypt failed");
    // The system's passwd plus one line that gives the unused id as both uid and gid, the folder's
    // home and /bin/sh.
    quillery::WriteFileAtomically(m_folder.filePath(QStringLiteral("passwd")),
                                  ReadAll(QStringLiteral("/etc/passwd")) +
                                      QStringLiteral("%1:x:%2:%2::%3:/bin/sh\n")
                                          .arg(m_user)
                                          .arg(id)
                                          .arg(HomeDirectory())
                                          .toUtf8());
    // Owner-only because the copy holds every hash from the system's shadow as well as the new
    // one.
    quillery::WriteFileAtomically(m_folder.filePath(QStringLiteral("shadow")),
                                  ReadAll(QStringLiteral("/etc/shadow")) + m_user.toUtf8() + ':' +
                                      hash + ":19000:0:99999:7:::\n",
                                  quillery::FileMode::OwnerOnly);
    // Both directories must already exist; once chowned, sshd acting as the test user can write
    // uploads into them.
    for (const QString& path : {HomeDirectory(), LocalDirectory()}) {
        if (chown(QFile::encodeName(path).constData(), id, id) != 0)
            throw quillery::Error("cannot hand the home folder to the test user");
    }
}

void LocalSshServer::Start() {
    const QString config = m_folder.filePath(QStringLiteral("sshd_config"));
    // Appended so that a restart by ChangeHostKey keeps the earlier run's log.
    m_process.setStandardOutputFile(m_folder.filePath(QStringLiteral("sshd.log")),
                                    QIODevice::Append);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    KillWithTest(m_process);
    if (IsRoot()) {
        // sshd wants /run/sshd; a tmpfs in the namespace gives it one
        // without leaving anything behind.
        const QString pam = m_passwords == SshPasswords::KeyboardInteractive
                                ? QStringLiteral("mount --bind \"$5\" /etc/pam.d/sshd; ")
                                : QString();
        // --propagation private keeps the mounts out of the host's namespace. sh -e stops at the
        // first failing mount, and the arguments after the script fill $0 to $5, with $5 used only
        // by the PAM mount. exec puts sshd in the shell's place; -D keeps it in the foreground and
        // -e sends its log to stderr, which ends up in sshd.log.
        m_process.start(
            QStringLiteral("unshare"),
            {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
             QStringLiteral("sh"), QStringLiteral("-ec"),
             QStringLiteral("mount -t tmpfs tmpfs /run; mkdir /run/sshd; "
                            "mount --bind \"$1\" /etc/passwd; mount --bind \"$2\" /etc/shadow; ") +
                 pam + QStringLiteral("exec \"$3\" -D -e -f \"$4\""),
             QStringLiteral("sh"), m_folder.filePath(QStringLiteral("passwd")),
             m_folder.filePath(QStringLiteral("shadow")), kSshd, config,
             m_folder.filePath(QStringLiteral("pam"))});
    } else {
        m_process.start(kSshd,
                        {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config});
    }
    if (!m_process.waitForStarted(5000))
        throw quillery::Error("cannot start sshd: " + m_process.errorString().toStdString());
    // Up to 200 tries, each a connect of at most 200 ms, a wait of at most 2 s for the first line
    // and a 50 ms pause; if the server exits, the loop ends early and the log is thrown.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (m_process.state() == QProcess::NotRunning)
            break;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        // SSH-2.0- opens the protocol's identification line, so the port belongs to a working sshd
        // and not just to some listener.
        if (probe.waitForConnected(200) && probe.waitForReadyRead(2000) &&
            probe.readLine().startsWith("SSH-2.0-")) {
            return;
        }
        QThread::msleep(50);
    }
    throw quillery::Error("sshd did not come up: " + Log().toStdString());
}

// The listener and the processes it started for each connection.
void LocalSshServer::Signal(int signal) {
    // family grows while it is walked: for entry i, every /proc/PID/stat is scanned and the
    // children of family[i] are appended, so grandchildren are visited later. Example: sshd 100
    // starts 120 for a connection, and 120 starts 125; 125 is matched when i reaches 120.
    QList<qint64> family = {m_process.processId()};
    for (qsizetype i = 0; i < family.size(); ++i) {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool isNumber = false;
            const qint64 pid = entry.toLongLong(&isNumber);
            if (!isNumber)
                continue;
            // "pid (name) state ppid ..."; the name may hold blanks.
            QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray stat = file.readAll();
            // lastIndexOf skips the whole name even when it contains ')'. For "120 (sshd: bob) S
            // 100 …" this leaves "S 100 …", whose second field, 100, is the parent.
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            // The contains test keeps a process from being listed twice.
            if (fields.size() > 1 && fields[1].toLongLong() == family[i] && !family.contains(pid))
                family << pid;
        }
    }
    // Signals go out only after the whole tree is collected; a process that has exited in the
    // meantime makes kill fail, and that result is ignored.
    for (const qint64 pid : family)
        ::kill(pid_t(pid), signal);
}

void LocalSshServer::Freeze() {
    Signal(SIGSTOP);
}

void LocalSshServer::Thaw() {
    Signal(SIGCONT);
}

void LocalSshServer::Stop() {
    // A stopped process keeps SIGTERM pending until it is continued, so without Thaw a frozen
    // server would wait out the 5 s and then be killed.
    if (m_process.state() != QProcess::NotRunning) {
        Thaw();
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

void LocalSshServer::ChangeHostKey() {
    // The port and sshd_config stay as they are, so clients reconnect to the same address and meet
    // a different key.
    Stop();
    MakeHostKey();
    Start();
}

QString LocalSshServer::HostAndPort() const {
    // The sftp scheme tells the client which protocol to use.
    return QStringLiteral("sftp://127.0.0.1:%1").arg(m_port);
}

bool LocalSshServer::PasswordLogins() const {
    // Only as root does an account exist whose password is known.
    return IsRoot();
}

QString LocalSshServer::Password() const {
    // Contains non-ASCII letters; MakeUser hashes its UTF-8 bytes. The same text is returned even
    // when password logins do not work.
    return QStringLiteral("Пароль-s3cret");
}

QString LocalSshServer::HomeDirectory() const {
    // Matches the home written into the passwd line as root; otherwise it is the real home, which
    // does not contain LocalDirectory.
    return IsRoot() ? m_folder.filePath(QStringLiteral("home")) : QDir::homePath();
}

QString LocalSshServer::LocalDirectory() const {
    return m_folder.filePath(QStringLiteral("home/upload"));
}

QString LocalSshServer::RemoteDirectory() const {
    // As root the login starts in folder/home, so "upload" names folder/home/upload; a normal user
    // starts in their own home, so the absolute local path is given.
    return IsRoot() ? QStringLiteral("upload") : LocalDirectory();
}

QString LocalSshServer::HostKeyFingerprint() const {
    // "256 SHA256:... comment (ED25519)"
    const QByteArray line =
        Run(QStringLiteral("ssh-keygen"),
            {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
             QStringLiteral("-f"), m_folder.filePath(QStringLiteral("host_key.pub"))});
    // value(1) gives an empty string when the output has fewer than two fields.
    return QString::fromLatin1(line.split(' ').value(1));
}

QByteArray LocalSshServer::KnownHostsLine() const {
    // The bracketed host form carries the non-default port; the .pub file already holds the type,
    // the key, the comment and the line end.
    return QStringLiteral("[127.0.0.1]:%1 ").arg(m_port).toLatin1() +
           ReadAll(m_folder.filePath(QStringLiteral("host_key.pub")));
}

void LocalSshServer::Authorize(const QString& keyPath) {
    const QString path = m_folder.filePath(QStringLiteral("authorized_keys"));
    // Keys added earlier stay. sshd reads the file at each key login, so no restart is needed.
    quillery::WriteFileAtomically(path, ReadAll(path) + ReadAll(keyPath + QStringLiteral(".pub")));
}

QString LocalSshServer::Log() const {
    QFile log(m_folder.filePath(QStringLiteral("sshd.log")));
    // Empty when sshd has not written anything yet.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// The SFTP subsystem logs nowhere a test can read, so the directory itself
// is watched: a rename onto a name is a file put there whole.
QStringList LocalSshServer::Events() const {
    // Aligned because events are read in place through reinterpret_cast.
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t size;
    // Ends when read returns -1 (nothing pending on the non-blocking descriptor) or 0.
    while ((size = read(m_watch, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // len is 0 for events about the watched directory itself, which then get an empty
            // name.
            const QString name = QFile::decodeName(event->len ? event->name : "");
            if (!quillery::IsTemporaryRemoteName(name.toStdString()))
                m_events << ((event->mask & IN_MOVED_TO) ? QStringLiteral("put ")
                                                         : QStringLiteral("del ")) +
                                name;
            // Each record is the header plus len bytes of name with its padding, so this steps to
            // the next record.
            at += sizeof(inotify_event) + event->len;
        }
    }
    // m_events is mutable and only grows, so each call returns every event from earlier calls too.
    return m_events;
}

void LocalSshServer::Admit(const QString& sitePath) {
    // The pinned text reads like "ssh-ed25519 SHA256:…".
    quillery::PinHostKey(sitePath, (HostKeyType() + u' ' + HostKeyFingerprint()).toStdString());
    // As root the password is enough, so no key is made.
    if (PasswordLogins())
        return;
    const QString home = QDir::homePath();
    // The key is written into HOME/.ssh, which must therefore lie under the temporary path.
    if (!home.startsWith(QDir::tempPath()))
        throw quillery::Error("HOME must be a throwaway folder for a key to be made in it");
    const QString key = home + QStringLiteral("/.ssh/id_ed25519");
    // An existing key is reused; each call appends its public half to authorized_keys again.
    if (!QFile::exists(key)) {
        QDir().mkpath(QFileInfo(key).path());
        MakeKey(key);
    }
    Authorize(key);
}

LocalSshAgent::LocalSshAgent() {
    if (!m_folder.isValid())
        throw quillery::Error("cannot create a temporary folder");
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    KillWithTest(m_process);
    // -D keeps the agent in the foreground, so m_process is the agent itself; -a binds its socket
    // inside the folder.
    m_process.start(QStringLiteral("ssh-agent"),
                    {QStringLiteral("-D"), QStringLiteral("-a"), Socket()});
    if (!m_process.waitForStarted(5000))
        throw quillery::Error("cannot start ssh-agent: " + m_process.errorString().toStdString());
    // Waits up to 100 × 50 ms for the socket file to appear.
    for (int attempt = 0; attempt < 100 && !QFile::exists(Socket()); ++attempt)
        QThread::msleep(50);
    if (!QFile::exists(Socket()))
        throw quillery::Error("ssh-agent did not come up: " + m_process.readAll().toStdString());
}

LocalSshAgent::~LocalSshAgent() {
    // Killed outright, then waited for up to 5 s.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString LocalSshAgent::Socket() const {
    return m_folder.filePath(QStringLiteral("agent.sock"));
}

void LocalSshAgent::Add(const QString& keyPath) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // SSH_AUTH_SOCK points ssh-add at this agent rather than at any agent of the user's session.
    environment.insert(QStringLiteral("SSH_AUTH_SOCK"), Socket());
    Run(QStringLiteral("ssh-add"), {QStringLiteral("-q"), keyPath}, environment);
}
