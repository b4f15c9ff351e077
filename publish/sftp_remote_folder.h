#pragma once

#include "publish/remote_folder.h"
#include "publish/socket_watchdog.h"

#include <QString>
#include <chrono>
#include <functional>

struct ssh_session_struct;
struct sftp_session_struct;

namespace quillery {

struct TFtpEndpoint;

// The account's host names an SFTP server ("sftp://name[:port]").
bool IsSftpHost(const QString& host);

// The remote folder over SFTP (libssh). The server's host key must be in the
// user's known_hosts or pinned for the site, or the user is asked first (see
// ssh_trust.h); only then does the client log in: with the SSH agent when
// SSH_AUTH_SOCK names one, then with ~/.ssh/id_ed25519, id_ecdsa and id_rsa
// (an encrypted key's passphrase asked through site.askSecret; Cancel ends
// connecting with TDeclinedError), then with the account's password (as a
// password login, or as the answer to keyboard-interactive). ~ is
// $HOME; ~/.ssh/config is not read. No wait for the server lasts longer
// than the timeout; one that would ends the session.
class TSftpRemoteFolder final : public TRemoteFolder {
public:
    TSftpRemoteFolder() = default;
    ~TSftpRemoteFolder() override;
    TSftpRemoteFolder(const TSftpRemoteFolder&) = delete;
    TSftpRemoteFolder& operator=(const TSftpRemoteFolder&) = delete;

    // Set before Connect; 20 seconds unless set.
    void SetTimeout(std::chrono::seconds limit) { m_timeout = limit; }

    // With the same time limit.
    std::unique_ptr<TRemoteFolder> Another() const override;
    void Connect(const TFtpAccount& account, const TSiteQuestions& site) override;
    QString Protection() const override;
    void Open(const std::string& dir) override;
    std::vector<TRemoteEntry> List() override;
    void Store(int descriptor, const std::string& name) override;
    void Rename(const std::string& from, const std::string& to) override;
    void Delete(const std::string& name) override;
    bool IsFolder(const std::string& name) override;
    bool Connected() const override;
    void Disconnect() override;

private:
    // host: the server as the user wrote it, for the questions.
    void CheckHostKey(const TFtpEndpoint& endpoint, const QString& host,
                      const TSiteQuestions& site);
    void LogIn(const TFtpAccount& account, const TSiteQuestions& site);
    bool LogInWithKey(const QString& path, const TSiteQuestions& site);
    // ssh_userauth_kbdint's result for the password as the only answer.
    int AnswerWithPassword(const std::string& password);
    // Whether the server let the user in by attempt (an ssh_userauth_ call).
    bool Accepted(const std::function<int()>& attempt);
    // Limits the waits for the server while it lives.
    TSocketWatchdog::Scope Bounded();
    void StartSftp();
    std::string Path(const std::string& name) const;
    bool Exists(const std::string& path);
    std::string Silence() const;
    // Why the session ended, or libssh's last error.
    std::string SessionError() const;
    [[noreturn]] void Fail(const std::string& what);
    // Why the last SFTP request about path failed.
    std::string SftpFailure(const std::string& path) const;
    [[noreturn]] void FailSftp(const std::string& path);

    ssh_session_struct* m_ssh = nullptr;
    sftp_session_struct* m_sftp = nullptr;
    std::chrono::seconds m_timeout{20};
    std::string m_directory;
    bool m_pinned = false;
    TSocketWatchdog m_watchdog;
};

} // namespace quillery
