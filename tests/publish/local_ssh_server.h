#pragma once

#include "tests/publish/test_server.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real OpenSSH server (/usr/sbin/sshd, SFTP inside it) started for a test
// on 127.0.0.1 at a free port, with a configuration, an ed25519 host key and
// authorized keys of its own in a throwaway folder, and stopped when this
// object goes away. As root it runs in a private mount namespace whose
// /etc/passwd and /etc/shadow are copies with a throwaway user added, so
// password logins work without touching the system's users. As a normal
// user it can serve only that user, by key: PasswordLogins() is false then.
// Passwords are checked by sshd itself, or (KeyboardInteractive) only
// through PAM's keyboard-interactive questions, as many hosts do; its PAM
// service is then one of the server's own, mounted over /etc/pam.d/sshd.
enum class SshPasswords { Direct, KeyboardInteractive };

class LocalSshServer final : public TestServer {
public:
    // Starts the server and waits until it greets; throws quillery::Error
    // with the server's own output when it does not come up.
    explicit LocalSshServer(SshPasswords passwords = SshPasswords::Direct);
    ~LocalSshServer() override;
    LocalSshServer(const LocalSshServer&) = delete;
    LocalSshServer& operator=(const LocalSshServer&) = delete;

    // What a user types as the host: "sftp://127.0.0.1:port".
    QString HostAndPort() const override;
    QString UserName() const override { return m_user; }
    bool PasswordLogins() const;
    QString Password() const override;
    // The writable directory as the client names it after logging in.
    QString RemoteDirectory() const override;
    // The same directory on the local disk, owned by the served user.
    QString LocalDirectory() const override;
    // "SHA256:..." as OpenSSH prints it, and the key's type.
    QString HostKeyFingerprint() const;
    static QString HostKeyType() { return QStringLiteral("ssh-ed25519"); }
    // The host key as a known_hosts line.
    QByteArray KnownHostsLine() const;

    // Lets the public key of the pair at keyPath log in.
    void Authorize(const QString& keyPath);
    // Restarts the server on the same port with a new host key.
    void ChangeHostKey();
    // Stops every process of the server, which then answers nothing, and
    // lets them go on again.
    void Freeze();
    void Thaw();
    // What the server logged so far (LogLevel DEBUG1).
    QString Log() const;
    // Files renamed into the served directory and files deleted there (a
    // file stored under its final name shows as neither).
    QStringList Events() const override;
    // The host key pinned for the site; without password logins, the key
    // of the test's home (HOME, a throwaway folder) is made and let in.
    void Admit(const QString& sitePath) override;

    // Makes an ed25519 key pair at path and path.pub; encrypted when a
    // passphrase is given.
    static void MakeKey(const QString& path, const QString& passphrase = {});

private:
    void MakeHostKey();
    void MakeUser();
    void Start();
    void Stop();
    void Signal(int signal);
    QString HomeDirectory() const;

    QTemporaryDir m_folder;
    SshPasswords m_passwords;
    QString m_user;
    quint16 m_port = 0;
    QProcess m_process;
    int m_watch = -1;
    mutable QStringList m_events;
};

// A real ssh-agent on a socket in a throwaway folder, holding the keys added;
// stopped when this object goes away.
class LocalSshAgent final {
public:
    LocalSshAgent();
    ~LocalSshAgent();
    LocalSshAgent(const LocalSshAgent&) = delete;
    LocalSshAgent& operator=(const LocalSshAgent&) = delete;

    // What SSH_AUTH_SOCK names.
    QString Socket() const;
    // ssh-add of the unencrypted key at keyPath.
    void Add(const QString& keyPath);

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};
