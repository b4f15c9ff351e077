#pragma once

#include "publish/remote_folder.h"

#include <QString>
#include <memory>

namespace quillery {

class FtpClient;

// The remote folder for the host the user typed: SFTP for "sftp://…",
// otherwise FTP over ftp, the client the program keeps for it.
std::unique_ptr<TRemoteFolder> RemoteFolderFor(const QString& host, FtpClient& ftp);

} // namespace quillery
