/*
 * Picks the folder for the host text: an SFTP folder with its own session, or an FTP folder over
 * the given client.
 */
#include "publish/remote_folders.h"

#include "publish/ftp_remote_folder.h"
#include "publish/sftp_remote_folder.h"

namespace quillery {

std::unique_ptr<TRemoteFolder> RemoteFolderFor(const QString& host, FtpClient& ftp) {
    if (IsSftpHost(host))
        return std::make_unique<TSftpRemoteFolder>();
    return std::make_unique<TFtpRemoteFolder>(ftp);
}

} // namespace quillery
