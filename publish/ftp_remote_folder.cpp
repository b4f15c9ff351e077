/*
 * Adapts FtpClient to the TRemoteFolder operations: it either borrows a caller's client or owns
 * one built by Another. Connect fills in the host, port, security and credentials from the
 * account, then connects through ConnectTrusting. List prefers MLSD and falls back to name
 * listings, turning "no files" refusals into an empty directory. IsFolder probes by changing into
 * the name and back, caching the absolute working directory once per connection. The other
 * operations pass straight to the client, and its errors propagate.
 */
#include "publish/ftp_remote_folder.h"

#include "publish/ftp_client.h"
#include "publish/ftp_error.h"
#include "publish/ftp_host.h"
#include "publish/site_trust.h"

namespace quillery {
namespace {

// Servers answer a name listing of an empty directory with 450 or 550.
bool SaysNoFiles(const FtpError& refused) {
    return refused.Code() == 450 || refused.Code() == 550;
}

// The settings a caller gives a client before connecting; the account and
// the trust come with Connect.
std::unique_ptr<FtpClient> ClientLike(const FtpClient& model) {
    // Host, port, security, username and password keep their defaults here; Connect sets them, so
    // the copy is unusable until Connect is called.
    auto client = std::make_unique<FtpClient>();
    client->SetPassive(model.Passive());
    client->SetAutoLogin(model.AutoLogin());
    client->SetAccount(model.Account());
    client->SetTransferType(model.TransferType());
    client->SetReadTimeout(model.ReadTimeout());
    client->SetTransferTimeout(model.TransferTimeout());
    client->SetConnectTimeout(model.ConnectTimeout());
    client->SetUseExtensionDataPort(model.UseExtensionDataPort());
    return client;
}

} // namespace

TFtpRemoteFolder::TFtpRemoteFolder(FtpClient& client) : m_client(client) {}

TFtpRemoteFolder::TFtpRemoteFolder(std::unique_ptr<FtpClient> client)
    : m_ownClient(std::move(client)), m_client(*m_ownClient) {}

TFtpRemoteFolder::~TFtpRemoteFolder() = default;

std::unique_ptr<TRemoteFolder> TFtpRemoteFolder::Another() const {
    return std::unique_ptr<TRemoteFolder>(new TFtpRemoteFolder(ClientLike(m_client)));
}

void TFtpRemoteFolder::Connect(const TFtpAccount& account, const TSiteQuestions& site) {
    const TFtpEndpoint endpoint = ParseFtpHost(account.Host.toStdString());
    m_client.SetHost(endpoint.host);
    m_client.SetPort(endpoint.port);
    // FTP is always asked for TLS; whether a refused AUTH TLS falls back to clear text is left to
    // the client's ClearTextAllowed.
    m_client.SetSecurity(endpoint.implicitTls ? FtpSecurity::ImplicitTls
                                              : FtpSecurity::ExplicitTls);
    m_client.SetUsername(account.Username.toStdString());
    m_client.SetPassword(account.Password.toStdString());
    // The cached directory belongs to the previous session, so IsFolder must ask again.
    m_workingDirectory.reset();
    ConnectTrusting(m_client, site);
}

QString TFtpRemoteFolder::Protection() const {
    return DescribeProtection(m_client);
}

void TFtpRemoteFolder::Open(const std::string& dir) {
    m_client.ChangeDirectory(dir);
}

std::vector<TRemoteEntry> TFtpRemoteFolder::List() {
    if (m_client.OffersMachineListing()) {
        try {
            return m_client.ListEntries();
        } catch (const FtpError& refused) {
            // Only a permanent 5xx refusal on a live connection falls back to names; a 4xx reply
            // or a lost connection propagates.
            if (refused.Code() < 500 || !m_client.Connected())
                throw;
        }
    }
    return NameListing();
}

// Some servers take the argument for a file name, not a pattern; a listing
// without one names the current directory everywhere. Servers that find no
// file say so with 450 or 550 ("No files found"): an empty directory.
std::vector<TRemoteEntry> TFtpRemoteFolder::NameListing() {
    try {
        m_client.ListNames("*");
    } catch (const FtpError& refused) {
        // The retry without a pattern happens after a 5xx reply or a 450 "no files"; for example,
        // a 501 for "*" leads to a plain listing. Other 4xx replies and a closed connection
        // propagate.
        if (!m_client.Connected() || (refused.Code() < 500 && !SaysNoFiles(refused)))
            throw;
        try {
            m_client.ListNames("");
        } catch (const FtpError& again) {
            if (m_client.Connected() && SaysNoFiles(again))
                return {};
            throw;
        }
    }
    std::vector<TRemoteEntry> entries;
    for (const std::string& name : m_client.NameList())
        entries.push_back({name, TRemoteEntry::Type::Unknown});
    return entries;
}

void TFtpRemoteFolder::Store(int descriptor, const std::string& name) {
    m_client.StoreFile(descriptor, name);
}

void TFtpRemoteFolder::Rename(const std::string& from, const std::string& to) {
    m_client.Rename(from, to);
}

void TFtpRemoteFolder::Delete(const std::string& name) {
    m_client.DeleteRemoteFile(name);
}

// Changing into it tells; the way back is the absolute working directory.
bool TFtpRemoteFolder::IsFolder(const std::string& name) {
    if (!m_client.Connected())
        return false;
    // A failed PWD is stored as an empty string, so it is not retried and every later IsFolder on
    // this connection returns false.
    if (!m_workingDirectory) {
        try {
            m_workingDirectory = m_client.PrintWorkingDirectory();
        } catch (const Error&) {
            m_workingDirectory = std::string();
        }
    }
    if (m_workingDirectory->empty() || !m_client.Connected())
        return false;
    try {
        // A refused change of directory is read as "not a folder".
        m_client.ChangeDirectory(name);
    } catch (const Error&) {
        return false;
    }
    try {
        // Later names are relative to the working directory, so staying inside the probed folder
        // would misdirect them. That is why failing to return throws instead of returning true.
        m_client.ChangeDirectory(*m_workingDirectory);
    } catch (const Error& error) {
        throw Error(std::string("не удалось вернуться в директорию на сервере: ") + error.what());
    }
    return true;
}

bool TFtpRemoteFolder::Connected() const {
    return m_client.Connected();
}

void TFtpRemoteFolder::Disconnect() {
    try {
        m_client.Disconnect();
    } catch (const Error&) {
        // The session is over either way; the connection is closed.
    }
}

} // namespace quillery
