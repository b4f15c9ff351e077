/*
 * Carries out one publication of a site folder to an FTP directory and fills a TPublishReport with
 * the result. Run goes in order: connect, open the directory, list, then plan, send files, send
 * the index and delete stale files, skipping later steps once the stop token fires or a connection
 * is lost. Uploads and deletions sit in deques that a TConnectionPool works through over several
 * connections, so those queues, the report, the progress counter, cached secrets and known remote
 * names are guarded by m_lock. Each file is uploaded under a temporary name and renamed into
 * place, with fallbacks the run learns from the server as it goes. The index is sent last, only
 * when every file it links to is on the server, and stale files are deleted only after the index
 * was sent.
 */
#include "publish/publish_run.h"

#include "publish/connection_pool.h"
#include "publish/error_reason.h"
#include "publish/ftp_client.h"
#include "publish/kept_on_server.h"
#include "store/ascii.h"
#include "store/contents_tree.h"
#include "store/index_file.h"
#include "store/site_folder.h"
#include "store/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace quillery {
namespace {

using Kind = TPublishEntry::Kind;
using Type = TRemoteEntry::Type;

constexpr char kIndexName[] = "index";
// Temporary names are this prefix, 8 lower-case hex digits, '-' and the final name. The size
// leaves out the terminating null.
constexpr char kTemporaryPrefix[] = "_quillery-";
constexpr std::size_t kTemporaryPrefixSize = sizeof kTemporaryPrefix - 1;
// Deleting more than this many files, and more than half of what the
// server holds, is asked first.
constexpr std::size_t kUnaskedDeletions = 10;
// The question names at most this many files, then how many more.
constexpr int kQuestionNames = 20;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Remote names are the local name's bytes with A to Z lower-cased.
std::string RemoteName(const QString& local) {
    // Non-ASCII bytes pass through unchanged. For example, "Photo.JPG" becomes "photo.jpg", so two
    // local names that differ only in ASCII case map to the same remote name.
    return AsciiLower(QFile::encodeName(local).toStdString());
}

QString LocalText(const std::string& remote) {
    return QFile::decodeName(QByteArray::fromStdString(remote));
}

// A name listed without a directory or drive part.
bool IsPlainRemoteName(const std::string& entry) {
    // Rejects empty names, the dot entries and anything containing '/', '\\' or ':'.
    return !entry.empty() && entry != "." && entry != ".." &&
           entry.find_first_of("/\\:") == std::string::npos;
}

bool IsFileEntry(const TRemoteEntry& entry) {
    // An entry of unknown type counts as a file, as long as it is not a folder.
    return entry.type != Type::Folder && IsPlainRemoteName(entry.name) &&
           !IsTemporaryRemoteName(entry.name);
}

// The document and thumbnail names of an index file; none when it cannot
// be read.
std::vector<QString> IndexLinks(const QString& path) {
    QFile file(path);
    // An unreadable file and an index with no entries both give an empty list, so the index then
    // names nothing that could be missing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    TContentsTree tree;
    ReadContents(std::string_view(bytes.constData(), std::size_t(bytes.size())), tree,
                 QStringLiteral("dd.MM.yyyy"), QDateTime(), nullptr);
    std::vector<QString> links;
    // Walks the nodes from the first root through GetNext, taking each node's document name and
    // thumbnail name.
    for (TTreeNode* node = tree.IsEmpty() ? nullptr : tree.Root(0); node; node = node->GetNext()) {
        for (const std::string* name : {&node->Rec().FileName, &node->Rec().ThumbName}) {
            const QString local = FileNameFromModel(*name);
            // Only bare file names are kept; links with a path are never checked against the
            // server.
            if (IsBareFileName(QStringView(local)))
                links.push_back(local);
        }
    }
    return links;
}

} // namespace

void ConfigureForPublishing(FtpClient& client) {
    client.SetPassive(true);
    client.SetAutoLogin(true);
    client.SetReadTimeout(std::chrono::milliseconds(0));
}

std::string TemporaryRemoteName(const std::string& finalName) {
    char digits[9];
    // digits holds the 8 hex digits plus the null; %08x pads, so 0x1f gives "0000001f" and the
    // name becomes "_quillery-0000001f-photo.jpg".
    std::snprintf(digits, sizeof digits, "%08x", unsigned(QRandomGenerator::global()->generate()));
    return kTemporaryPrefix + std::string(digits) + '-' + finalName;
}

bool IsTemporaryRemoteName(const std::string& name) {
    // Requires at least one character after the '-' at offset prefix+8, and accepts only
    // lower-case hex, which is the form that TemporaryRemoteName's %08x produces.
    if (name.size() <= kTemporaryPrefixSize + 9 || !name.starts_with(kTemporaryPrefix) ||
        name[kTemporaryPrefixSize + 8] != '-')
        return false;
    return std::all_of(name.begin() + kTemporaryPrefixSize, name.begin() + kTemporaryPrefixSize + 8,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

TPublishRun::TPublishRun(TRemoteFolder& folder, QString sitePath, TFtpAccount account,
                         TPublishProgress& progress, std::stop_token stop)
    : m_folder(folder), m_sitePath(std::move(sitePath)), m_account(std::move(account)),
      m_progress(progress), m_stop(std::move(stop)) {}

TPublishRun::~TPublishRun() = default;

TPublishReport TPublishRun::Run() {
    m_report.host = m_account.Host;
    m_report.dir = m_account.Dir;

    m_progress.Step();
    if (!Connect()) {
        // declinedStatus is set only when the user declined the connection, which tells Declined
        // apart from a plain connection failure.
        Finish(m_report.declinedStatus.isEmpty() ? TPublishOutcome::ConnectFailed
                                                 : TPublishOutcome::Declined);
        return m_report;
    }
    m_progress.Step();
    // A stop requested while connecting skips the directory without counting as a directory
    // failure.
    if (!Ended() && !OpenDirectory()) {
        Finish(TPublishOutcome::DirectoryFailed);
        return m_report;
    }
    // The requested number of connections is clamped to 1..kMaxConnections. The pool starts from
    // the open main folder and opens each extra one through OpenAnother.
    m_pool = std::make_unique<TConnectionPool>(
        m_folder, std::clamp(m_account.Connections, 1, kMaxConnections),
        [this](TRemoteFolder& folder) { OpenAnother(folder); }, m_stop);
    m_progress.Step();
    if (!Ended())
        List();
    m_progress.Step();
    if (!Ended()) {
        RemoveLeftovers();
        Plan();
        // The plan counts queued files, 1 for the index, and the deletions; each of these later
        // calls Advance once when it is done.
        m_progress.Planned(int(m_queue.size() + 1 + m_deletions.size()));
        SendFiles();
        SendIndex();
        DeleteStale();
    }
    // The pool is closed before the main folder is disconnected. A lost connection outranks a
    // stop, which outranks completion.
    m_pool.reset();
    m_folder.Disconnect();
    if (!m_lostReason.isEmpty())
        Finish(TPublishOutcome::ConnectionLost);
    else if (m_stop.stop_requested())
        Finish(TPublishOutcome::Stopped);
    else
        Finish(TPublishOutcome::Completed);
    return m_report;
}

bool TPublishRun::Connect() {
    try {
        // Only the main connection can ask questions and prompt for secrets; its answers are
        // cached for the extra connections.
        m_folder.Connect(m_account,
                         {m_sitePath,
                          [this](const QString& question) { return m_progress.Ask(question); },
                          [this](const QString& prompt) {
                              return Secret(prompt, true);
                          }});
        m_report.protection = m_folder.Protection();
        return true;
    } catch (const TDeclinedError& declined) {
        m_report.connectionError = ErrorReason(declined);
        m_report.declinedStatus = declined.Status();
    } catch (const std::exception& error) {
        m_report.connectionError = ErrorReason(error);
    }
    // A failed or declined connection is disconnected before Run reports it.
    m_folder.Disconnect();
    return false;
}

bool TPublishRun::OpenDirectory() {
    try {
        m_folder.Open(m_account.Dir.toStdString());
        return true;
    } catch (const std::exception& error) {
        m_report.connectionError = ErrorReason(error);
    }
    m_folder.Disconnect();
    return false;
}

void TPublishRun::OpenAnother(TRemoteFolder& folder) {
    // Extra connections get no question callback and only cached secrets, so the user is never
    // prompted from pool threads.
    folder.Connect(m_account, {m_sitePath, {}, [this](const QString& prompt) {
                                   return Secret(prompt, false);
                               }});
    folder.Open(m_account.Dir.toStdString());
}

// Secrets are cached by prompt text. The lock is not held while asking the user, and only an
// answered prompt is cached, so a cancelled prompt is asked again next time.
std::optional<QString> TPublishRun::Secret(const QString& prompt, bool mayAsk) {
    {
        const std::lock_guard lock(m_lock);
        if (const auto known = m_secrets.find(prompt); known != m_secrets.end())
            return known->second;
    }
    if (!mayAsk)
        return std::nullopt;
    std::optional<QString> answer = m_progress.AskSecret(prompt);
    if (answer) {
        const std::lock_guard lock(m_lock);
        m_secrets[prompt] = *answer;
    }
    return answer;
}

void TPublishRun::List() {
    try {
        // On failure the listing stays empty, and the failure is recorded against "*".
        m_listing = m_folder.List();
    } catch (const std::exception& error) {
        Fail(QStringLiteral("*"), "список файлов", error);
        if (!m_folder.Connected())
            LostConnection(error);
    }
    CheckConnection();
    // m_onServer starts as the listed plain files and is kept current as uploads, renames and
    // deletions succeed.
    for (const TRemoteEntry& entry : m_listing)
        if (IsFileEntry(entry))
            m_onServer.insert(entry.name);
}

// What a killed run left behind is no site file and no failure.
void TPublishRun::RemoveLeftovers() {
    // A leftover that cannot be deleted is not reported; the next run tries it again.
    int removed = 0;
    for (const TRemoteEntry& entry : m_listing) {
        if (Ended() || entry.type == Type::Folder || !IsTemporaryRemoteName(entry.name))
            continue;
        try {
            m_folder.Delete(entry.name);
            ++removed;
        } catch (const std::exception& error) {
            if (!m_folder.Connected())
                LostConnection(error);
        }
        CheckConnection();
    }
    if (removed > 0)
        m_report.remarks.push_back(
            Utf8("Удалены временные файлы прерванной публикации: %1.").arg(removed));
}

void TPublishRun::Plan() {
    // Remote entries with no site file become deletions, except folders, which are only reported.
    // Temporary names are left to RemoveLeftovers.
    for (const TRemoteEntry& entry : m_listing) {
        if (!IsPlainRemoteName(entry.name) || IsTemporaryRemoteName(entry.name) ||
            SiteFileExists(m_sitePath, LocalText(entry.name)))
            continue;
        if (entry.type == Type::Folder)
            m_report.entries.push_back({Kind::KeptFolder, LocalText(entry.name), {}});
        else
            m_deletions.push_back(entry);
    }
    // The default index is sent and marked published even when the site listing does not return
    // one.
    m_index = {QString::fromLatin1(kIndexName), kIndexName, {}, true};
    // Remote files by their lower-case name; the first in the listing wins.
    std::unordered_map<std::string, const std::string*> byLowerName;
    // emplace keeps the first entry, so "Photo.jpg" listed before "PHOTO.JPG" makes "Photo.jpg"
    // the match for "photo.jpg".
    for (const TRemoteEntry& entry : m_listing)
        if (IsFileEntry(entry))
            byLowerName.emplace(AsciiLower(entry.name), &entry.name);
    for (const TSiteFile& file : ListSiteFiles(m_sitePath, TListMode::Publish)) {
        const std::string remote = RemoteName(file.Name);
        m_local.insert(remote);
        const auto match = byLowerName.find(remote);
        const bool listed = match != byLowerName.end();
        Upload upload{file.Name, remote, {}, false};
        // A listed name in another case is re-uploaded and the old-case name is deleted later. An
        // unpublished file is uploaded and then marked. A published file that is already listed is
        // skipped. A published file that is not listed is uploaded without marking.
        if (listed && *match->second != remote)
            upload.mismatchedRemote = *match->second;
        else if (!IsPublishedWord(file.Attributes))
            upload.markPublished = true;
        else if (listed && remote != kIndexName)
            continue; // up to date
        // The index never enters the queue; SendIndex sends it after all other files.
        if (remote == kIndexName) {
            // Sent in every run, and published once it is on the server.
            m_index = upload;
            m_index.markPublished = true;
        } else {
            // The size only orders the queue; stable_sort keeps the listing order among files of
            // equal size.
            upload.size = QFileInfo(m_sitePath + file.Name).size();
            m_queue.push_back(std::move(upload));
        }
    }
    // The largest first: the connections then finish close together.
    std::stable_sort(m_queue.begin(), m_queue.end(),
                     [](const Upload& a, const Upload& b) { return a.size > b.size; });
}

bool TPublishRun::Ended() const {
    return m_stop.stop_requested() || !m_lostReason.isEmpty();
}

void TPublishRun::CheckConnection() {
    // Once the pool exists, the pool's liveness decides. The first lost reason is kept, using the
    // latest recorded error or a generic text.
    if (m_lostReason.isEmpty() && (m_pool ? !m_pool->Live() : !m_folder.Connected()))
        m_lostReason = m_lossReason.isEmpty() ? Utf8("соединение закрыто") : m_lossReason;
}

// What was not tried is said, file by file.
void TPublishRun::NotTried(const QString& name, const char* what) {
    // After a lost connection the untried work counts as failed, with the reason; after a stop it
    // is only skipped.
    if (!m_lostReason.isEmpty())
        Record({Kind::Failed, name, Utf8(what) + QStringLiteral(": ") + m_lostReason});
    else
        Record({Kind::Skipped, name, Utf8(what)});
}

void TPublishRun::Hold(const QString& name, const QString& why) {
    Record({Kind::Held, name, why});
}

void TPublishRun::Advance() {
    const std::lock_guard lock(m_lock);
    // Progress updates are serialised with the other shared state, so m_done counts each finished
    // job once across connections.
    m_progress.Step();
    m_progress.Advanced(++m_done);
}

void TPublishRun::Record(TPublishEntry entry) {
    const std::lock_guard lock(m_lock);
    m_report.entries.push_back(std::move(entry));
}

void TPublishRun::Remark(const QString& remark) {
    const std::lock_guard lock(m_lock);
    // A remark found by several connections is listed once.
    if (std::find(m_report.remarks.begin(), m_report.remarks.end(), remark) ==
        m_report.remarks.end())
        m_report.remarks.push_back(remark);
}

bool TPublishRun::IsOnServer(const std::string& remote) const {
    const std::lock_guard lock(m_lock);
    return m_onServer.contains(remote);
}

void TPublishRun::SetOnServer(const std::string& remote, bool there) {
    const std::lock_guard lock(m_lock);
    if (there)
        m_onServer.insert(remote);
    else
        m_onServer.erase(remote);
}

TPublishRun::Replace TPublishRun::ReplaceMode() const {
    const std::lock_guard lock(m_lock);
    return m_replace;
}

// Modes only move forward, from Rename to DeleteThenRename and then to Direct, and each change
// adds its remark once.
void TPublishRun::FoundReplace(Replace mode, const char* remark) {
    {
        const std::lock_guard lock(m_lock);
        // Direct is the last resort; a slower connection's later finding
        // does not undo it.
        if (m_replace == Replace::Direct || m_replace == mode)
            return;
        m_replace = mode;
    }
    Remark(Utf8(remark));
}

void TPublishRun::SendFiles() {
    // After Share returns, whatever is still queued, because of a stop or lost connections, is
    // reported file by file.
    if (!m_queue.empty() && !Ended()) {
        m_pool->Share(int(m_queue.size()),
                      [this](TRemoteFolder& folder) { return SendNext(folder); });
        m_report.connections = m_pool->Used();
        m_report.connectionRefusal = m_pool->Refusal();
    }
    CheckConnection();
    for (const Upload& upload : m_queue)
        NotTried(upload.local, "не отправлен");
    m_queue.clear();
}

// One file over one connection of the pool; false when this connection has
// nothing more to do.
bool TPublishRun::SendNext(TRemoteFolder& folder) {
    // Take gives nothing once a stop is requested, which ends this connection's loop.
    std::optional<Upload> upload = Take(m_queue);
    if (!upload)
        return false;
    // The requeued file is marked retried, so losing a second connection under it makes Send
    // record a failure.
    if (Send(folder, *upload) == Sent::ConnectionLost) {
        // Another connection sends it; if none is left, the run says so.
        Retry(m_queue, std::move(*upload));
        return false;
    }
    Advance();
    return true;
}

template <class Job> std::optional<Job> TPublishRun::Take(std::deque<Job>& jobs) {
    const std::lock_guard lock(m_lock);
    if (jobs.empty() || m_stop.stop_requested())
        return std::nullopt;
    Job job = std::move(jobs.front());
    jobs.pop_front();
    return job;
}

// The file goes to the front so it is taken next, before larger files that were queued behind it.
template <class Job> void TPublishRun::Retry(std::deque<Job>& jobs, Job job) {
    job.retried = true;
    const std::lock_guard lock(m_lock);
    jobs.push_front(std::move(job));
}

void TPublishRun::SendIndex() {
    // The index is checked only against files this run knows the server holds, including those
    // sent just now.
    if (Ended()) {
        NotTried(m_index.local, "не отправлен");
        return;
    }
    const QStringList missing = MissingIndexLinks();
    if (!missing.isEmpty()) {
        Hold(m_index.local, Utf8("не отправлен: на сервере нет файлов, которые он называет: ") +
                                missing.join(QStringLiteral(", ")));
    } else {
        // A connection that breaks under it leaves it to another, once.
        Sent sent = Send(*m_pool->Live(), m_index);
        if (sent == Sent::ConnectionLost && m_pool->Live()) {
            m_index.retried = true;
            sent = Send(*m_pool->Live(), m_index);
        }
        // Only a confirmed index allows DeleteStale to delete anything.
        m_indexSent = sent == Sent::Yes;
        CheckConnection();
        if (sent == Sent::ConnectionLost)
            NotTried(m_index.local, "не отправлен");
    }
    // A held or failed index still advances progress, matching the 1 that Run planned for it.
    Advance();
}

QStringList TPublishRun::MissingIndexLinks() const {
    QStringList missing;
    for (const QString& link : IndexLinks(m_sitePath + m_index.local)) {
        const std::string remote = RemoteName(link);
        // Links to files the site lacks are ignored, and each missing name is listed once.
        if (m_local.contains(remote) && !m_onServer.contains(remote) && !missing.contains(link))
            missing << link;
    }
    return missing;
}

void TPublishRun::DeleteStale() {
    const auto holdAll = [this](const QString& why) {
        for (const TRemoteEntry& entry : m_deletions)
            Hold(LocalText(entry.name), why);
    };
    if (Ended()) {
        for (const TRemoteEntry& entry : m_deletions)
            NotTried(LocalText(entry.name), "не удалён");
        return;
    }
    if (!m_indexSent) {
        holdAll(Utf8("не удалён: index не отправлен"));
        return;
    }
    // A folder that went away (an unplugged disk, a lost share) lacks every
    // file: nothing may be deleted for that.
    if (!QFileInfo(m_sitePath).isDir() || !SiteFileExists(m_sitePath, u"index")) {
        holdAll(Utf8("не удалён: папка сайта недоступна или в ней нет index"));
        return;
    }
    QStringList names;
    for (const TRemoteEntry& entry : m_deletions)
        names << LocalText(entry.name);
    const QStringList kept = ReadKeptOnServer(m_sitePath);
    // A name the user kept before forces the question even when the thresholds alone would not
    // ask.
    const bool keptBefore =
        std::any_of(names.begin(), names.end(), [&](const QString& n) { return kept.contains(n); });
    // On "No", every stale file is recorded as kept and the stored list becomes exactly these
    // names.
    if ((keptBefore || DeletionsNeedQuestion()) && !m_progress.Ask(DeletionQuestion())) {
        for (const QString& name : names)
            Record({Kind::Kept, name, {}});
        RememberKept(kept, names);
        return;
    }
    // Without a refusal the stored list is cleared, but it is written only if it held something.
    RememberKept(kept, {});
    if (m_deletions.empty())
        return;
    for (const TRemoteEntry& entry : m_deletions)
        m_deletionQueue.push_back({entry});
    m_pool->Share(int(m_deletionQueue.size()),
                  [this](TRemoteFolder& folder) { return DeleteNext(folder); });
    CheckConnection();
    for (const Deletion& deletion : m_deletionQueue)
        NotTried(LocalText(deletion.entry.name), "не удалён");
    m_deletionQueue.clear();
}

void TPublishRun::RememberKept(const QStringList& before, const QStringList& kept) const {
    // QStringList comparison is order-sensitive, so the same names in another order are rewritten.
    if (kept == before)
        return;
    try {
        WriteKeptOnServer(m_sitePath, kept);
    } catch (const std::exception&) {
        // Only a later question is lost; the report lists what was kept.
    }
}

bool TPublishRun::DeleteNext(TRemoteFolder& folder) {
    std::optional<Deletion> deletion = Take(m_deletionQueue);
    if (!deletion)
        return false;
    // Delete returns false only for a first try on a connection that was lost; the deletion then
    // goes to another connection.
    if (!Delete(folder, deletion->entry, deletion->retried)) {
        Retry(m_deletionQueue, std::move(*deletion));
        return false;
    }
    Advance();
    return true;
}

// A directory that held no index is not this site's yet (a first
// publication, or a wrong Dir); deleting most of a directory is no usual
// clean-up either.
bool TPublishRun::DeletionsNeedQuestion() const {
    if (m_deletions.empty())
        return false;
    // The index check ignores case, so "INDEX" on the server counts as the site's index.
    const bool hadIndex = std::any_of(m_listing.begin(), m_listing.end(), [](const auto& e) {
        return IsFileEntry(e) && AsciiEqualNoCase(std::string_view(e.name), kIndexName);
    });
    const auto files = std::count_if(m_listing.begin(), m_listing.end(), IsFileEntry);
    const std::size_t count = m_deletions.size();
    return !hadIndex || (count > kUnaskedDeletions && count * 2 > std::size_t(files));
}

QString TPublishRun::DeletionQuestion() const {
    QString text = Utf8("Удалить с сервера файлы, которых нет в папке сайта?") + u'\n';
    const int count = int(m_deletions.size());
    // With 25 deletions, the question lists 20 names, then "… and 5 more", then the total of 25.
    for (int i = 0; i < std::min(count, kQuestionNames); ++i)
        text += u'\n' + LocalText(m_deletions[std::size_t(i)].name);
    if (count > kQuestionNames)
        text += u'\n' + Utf8("… и ещё %1").arg(count - kQuestionNames);
    return text + u'\n' + u'\n' + Utf8("Всего файлов: %1").arg(count);
}

bool TPublishRun::Delete(TRemoteFolder& folder, const TRemoteEntry& entry, bool lastTry) {
    const QString name = LocalText(entry.name);
    try {
        folder.Delete(entry.name);
        Record({Kind::Deleted, name, {}});
        return true;
    } catch (const std::exception& error) {
        // A refused deletion of a name that is a folder on the server is no
        // failure: sites often share the directory with the host's own folders.
        bool isFolder = false;
        // Only entries whose type the listing did not give are probed, and only while the
        // connection survives.
        if (folder.Connected() && entry.type == Type::Unknown) {
            try {
                isFolder = folder.IsFolder(entry.name);
            } catch (const std::exception& lost) {
                // A folder it is, but this connection was left inside it.
                isFolder = true;
                folder.Disconnect();
                LostConnection(lost);
            }
        }
        if (isFolder) {
            Record({Kind::KeptFolder, name, {}});
            return true;
        }
        // On a lost connection the first try is handed back for a retry; on the retry it is
        // recorded as a failure.
        if (!folder.Connected()) {
            LostConnection(error);
            if (!lastTry)
                return false;
        }
        Fail(name, "удаление", error);
    }
    return true;
}

TPublishRun::Sent TPublishRun::Send(TRemoteFolder& folder, const Upload& upload) {
    try {
        // The local file is opened for each attempt, so a retry reads it from the start.
        TUploadFile file(m_sitePath + upload.local);
        StoreWhole(folder, file.Descriptor(), upload);
        SetOnServer(upload.remote, true);
        QString detail;
        // Marking happens only after the server confirmed the file; a failed mark leaves it
        // unpublished, so the next run sends it again.
        if (upload.markPublished && !file.MarkPublished())
            detail = Utf8("изменён во время отправки, будет отправлен снова");
        Record({Kind::Uploaded, upload.local, detail});
        return Sent::Yes;
    } catch (const std::exception& error) {
        if (!folder.Connected()) {
            LostConnection(error);
            // A lost connection is recorded as a failure only on the second attempt.
            if (!upload.retried)
                return Sent::ConnectionLost;
        }
        Fail(upload.local, "отправка", error);
    }
    return Sent::Failed;
}

// The file reaches its final name whole: uploaded under a temporary name,
// then renamed over the old file. Where the server refuses that, the old
// file is deleted first, or, as the last resort, the file is sent under its
// final name.
void TPublishRun::StoreWhole(TRemoteFolder& folder, int descriptor, const Upload& upload) {
    // The old-case name is removed only once the new file is safely stored, or directly before a
    // direct store.
    const auto dropMismatched = [&] {
        if (upload.mismatchedRemote.empty())
            return;
        folder.Delete(upload.mismatchedRemote);
        SetOnServer(upload.mismatchedRemote, false);
    };
    if (ReplaceMode() == Replace::Direct) {
        dropMismatched();
        // In direct mode the name counts as absent from the moment its old copy may be
        // overwritten, so a failed store leaves the index held.
        SetOnServer(upload.remote, false);
        folder.Store(descriptor, upload.remote);
        return;
    }
    const std::string temporary = TemporaryRemoteName(upload.remote);
    try {
        folder.Store(descriptor, temporary);
    } catch (const std::exception&) {
        // Deleting the temporary file is tried only on a live connection; the original error is
        // always rethrown.
        if (folder.Connected()) {
            try {
                folder.Delete(temporary);
            } catch (const std::exception&) {
                // Maybe never created; a later run removes what is left.
            }
        }
        throw;
    }
    dropMismatched();
    RenameIntoPlace(folder, descriptor, temporary, upload.remote);
}

void TPublishRun::RenameIntoPlace(TRemoteFolder& folder, int descriptor,
                                  const std::string& temporary, const std::string& remote) {
    // exists comes from the listing and later uploads; it decides whether to delete before the
    // rename.
    const bool exists = IsOnServer(remote);
    const Replace mode = ReplaceMode();
    if (mode == Replace::DeleteThenRename && exists) {
        folder.Delete(remote);
        SetOnServer(remote, false);
    }
    try {
        folder.Rename(temporary, remote);
        return;
    } catch (const std::exception&) {
        // Other refusals fall through to the fallbacks; a lost connection is thrown to Send.
        if (!folder.Connected())
            throw;
    }
    // Delete-then-rename is tried only when an old file exists, and only while still in Rename
    // mode.
    if (mode == Replace::Rename && exists) {
        try {
            folder.Delete(remote);
            SetOnServer(remote, false);
            folder.Rename(temporary, remote);
            FoundReplace(Replace::DeleteThenRename,
                         "Сервер не переименовывает файл поверх существующего: прежний файл "
                         "удалялся перед переименованием нового.");
            return;
        } catch (const std::exception&) {
            if (!folder.Connected())
                throw;
        }
    }
    // The last resort replaces the temporary file with a direct upload under the final name, and
    // switches every later upload to Direct.
    folder.Delete(temporary);
    SetOnServer(remote, false);
    folder.Store(descriptor, remote);
    // Only once a direct upload worked: a refusal of this one name says
    // nothing about the server.
    FoundReplace(Replace::Direct,
                 "Сервер не переименовывает файлы: они отправлены сразу под своими именами, без "
                 "временного имени.");
}

void TPublishRun::Fail(const QString& name, const char* operation, const std::exception& error) {
    // The detail is the operation name, a colon and the error's reason.
    Record({Kind::Failed, name, Utf8(operation) + QStringLiteral(": ") + ErrorReason(error)});
}

void TPublishRun::LostConnection(const std::exception& error) {
    // Keeps the latest error; CheckConnection turns it into the run's lost reason once the
    // connection is found dead.
    const std::lock_guard lock(m_lock);
    m_lossReason = ErrorReason(error);
}

void TPublishRun::Finish(TPublishOutcome outcome) {
    m_report.outcome = outcome;
    // The finish time is local time, taken when the outcome is set, and becomes the moment shown
    // in the status.
    m_report.finished = QDateTime::currentDateTime();
}

} // namespace quillery
