#pragma once

#include "publish/remote_folder.h"

#include <memory>
#include <optional>

namespace quillery {

class FtpClient;

// The remote folder over an FTP client, in explicit TLS ("ftps://" hosts:
// implicit) unless the site allows clear text: MLSD where the server offers it,
// otherwise the name listing, in which an empty directory may be answered
// 450 or 550 ("No files found").
class TFtpRemoteFolder final : public TRemoteFolder {
public:
    explicit TFtpRemoteFolder(FtpClient& client);
    ~TFtpRemoteFolder() override;
    TFtpRemoteFolder(const TFtpRemoteFolder&) = delete;
    TFtpRemoteFolder& operator=(const TFtpRemoteFolder&) = delete;

    // Over a client of its own, set up as client is.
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
    explicit TFtpRemoteFolder(std::unique_ptr<FtpClient> client);
    std::vector<TRemoteEntry> NameListing();

    std::unique_ptr<FtpClient> m_ownClient;
    FtpClient& m_client;
    std::optional<std::string> m_workingDirectory;
};

} // namespace quillery
