#pragma once

#include "publish/publish_report.h"
#include "publish/remote_folder.h"

#include <QString>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace quillery {

class FtpClient;
class TConnectionPool;

// What a run tells while it goes, from the thread it runs on.
// Reports nothing itself; a run nobody watches takes it as it is.
class TPublishProgress {
public:
    virtual ~TPublishProgress() = default;
    // Between stages: one quarter-turn of the status text.
    virtual void Step() {}
    // The listing is in: total deletions and uploads still to do.
    virtual void Planned(int /*total*/) {}
    // done of them are over, successful or not.
    virtual void Advanced(int /*done*/) {}
    // A Yes/No question to the user, Нет by default; the run waits for it.
    virtual bool Ask(const QString& /*text*/) { return false; }
    // A secret the run never keeps (an SSH key's passphrase); none when the
    // user cancels. The run waits for it.
    virtual std::optional<QString> AskSecret(const QString& /*prompt*/) { return std::nullopt; }
};

// The settings publishing gives the main window's client: passive data
// connections, login on connect, the client's default time limit.
void ConfigureForPublishing(FtpClient& client);

// Remote names of the run's temporary files: "_quillery-" and eight hex
// digits, a "-" and the final name.
std::string TemporaryRemoteName(const std::string& finalName);
bool IsTemporaryRemoteName(const std::string& name);

// One publishing run, on the calling thread, from connecting to
// disconnecting. After the listing, every changed or missing file but index
// goes up, largest first, over as many connections at once as the account
// allows and the server takes, each to a temporary name renamed over its
// final name once the server confirmed it; then index, only when every page
// and picture it names is on the server; then, only after index went up, the
// remote files the site no longer has are deleted, asking first where that
// looks wrong. A file becomes published only once it is on the server under
// its name. Every failure is caught, counted and written into the report; a
// file whose connection broke is sent once more over another; stop ends the
// run after the operations under way.
class TPublishRun final {
public:
    TPublishRun(TRemoteFolder& folder, QString sitePath, TFtpAccount account,
                TPublishProgress& progress, std::stop_token stop);
    ~TPublishRun();
    TPublishRun(const TPublishRun&) = delete;
    TPublishRun& operator=(const TPublishRun&) = delete;

    TPublishReport Run();

private:
    struct Upload {
        QString local;                // local file name
        std::string remote;           // its remote name
        std::string mismatchedRemote; // remote entry of another case, deleted on the way
        bool markPublished = false;
        qint64 size = 0;
        bool retried = false; // its first connection broke
    };
    struct Deletion {
        TRemoteEntry entry;
        bool retried = false;
    };
    // How whole files reach their final names on this server.
    enum class Replace { Rename, DeleteThenRename, Direct };
    enum class Sent { Yes, Failed, ConnectionLost };

    bool Connect();
    bool OpenDirectory();
    // Another connection of the pool: logged in and in the directory,
    // asking no question (the first connection asked them).
    void OpenAnother(TRemoteFolder& folder);
    // Each secret is asked once a run, on the first connection; the others
    // take the answer given there.
    std::optional<QString> Secret(const QString& prompt, bool mayAsk);
    void List();
    void RemoveLeftovers();
    void Plan();
    void SendFiles();
    bool SendNext(TRemoteFolder& folder);
    // The next job of a queue the pool's connections share; none when the
    // queue is empty or the run is stopped.
    template <class Job> std::optional<Job> Take(std::deque<Job>& jobs);
    // Back to the front, for another connection: its own broke under it.
    template <class Job> void Retry(std::deque<Job>& jobs, Job job);
    void SendIndex();
    void DeleteStale();
    bool DeleteNext(TRemoteFolder& folder);
    // Keeps what the user keeps on the server for the next run's question;
    // before is what the site key holds now.
    void RememberKept(const QStringList& before, const QStringList& kept) const;
    Sent Send(TRemoteFolder& folder, const Upload& upload);
    void StoreWhole(TRemoteFolder& folder, int descriptor, const Upload& upload);
    void RenameIntoPlace(TRemoteFolder& folder, int descriptor, const std::string& temporary,
                         const std::string& remote);
    // False, with nothing recorded, when the connection broke before the
    // outcome was known and another try may follow.
    bool Delete(TRemoteFolder& folder, const TRemoteEntry& entry, bool lastTry);
    // Names index links to that are neither sent nor already on the server.
    QStringList MissingIndexLinks() const;
    bool DeletionsNeedQuestion() const;
    QString DeletionQuestion() const;
    bool Ended() const;
    // The run goes on only while a connection is open.
    void CheckConnection();
    void NotTried(const QString& name, const char* what);
    void Hold(const QString& name, const QString& why);
    void Advance();
    void Fail(const QString& name, const char* operation, const std::exception& error);
    void LostConnection(const std::exception& error);
    void Record(TPublishEntry entry);
    void Remark(const QString& remark);
    bool IsOnServer(const std::string& remote) const;
    void SetOnServer(const std::string& remote, bool there);
    Replace ReplaceMode() const;
    // Says how the server takes files the first time it is found out.
    void FoundReplace(Replace mode, const char* remark);
    void Finish(TPublishOutcome outcome);

    TRemoteFolder& m_folder;
    QString m_sitePath;
    TFtpAccount m_account;
    TPublishProgress& m_progress;
    std::stop_token m_stop;
    std::unique_ptr<TConnectionPool> m_pool;
    // Guards what the connections of the pool share: the queues, the report,
    // what is on the server, how it replaces files and the progress.
    mutable std::mutex m_lock;
    TPublishReport m_report;
    std::vector<TRemoteEntry> m_listing;
    std::deque<Upload> m_queue;
    Upload m_index;
    std::vector<TRemoteEntry> m_deletions;
    std::deque<Deletion> m_deletionQueue;
    // Remote names of the files the server holds whole, as far as the run knows.
    std::set<std::string> m_onServer;
    // Remote names of the local files that take part.
    std::set<std::string> m_local;
    bool m_indexSent = false;
    Replace m_replace = Replace::Rename;
    int m_done = 0;
    std::map<QString, QString> m_secrets;
    // The latest reason a connection broke.
    QString m_lossReason;
    // Set when no connection to the server is left.
    QString m_lostReason;
};

} // namespace quillery
