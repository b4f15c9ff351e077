/*
 * Builds a server of the given kind with default settings: each FTP kind maps to the
 * LocalFtpServer kind of the same name, and Openssh maps to LocalSshServer with direct passwords.
 */
#include "tests/publish/test_server.h"

#include "tests/publish/local_ftp_server.h"
#include "tests/publish/local_ssh_server.h"

std::unique_ptr<TestServer> StartTestServer(TestServerKind kind) {
    switch (kind) {
    case TestServerKind::Vsftpd:
        return std::make_unique<LocalFtpServer>(FtpServerKind::Vsftpd);
    case TestServerKind::Pyftpdlib:
        return std::make_unique<LocalFtpServer>(FtpServerKind::Pyftpdlib);
    case TestServerKind::Proftpd:
        return std::make_unique<LocalFtpServer>(FtpServerKind::Proftpd);
    case TestServerKind::Openssh:
        return std::make_unique<LocalSshServer>();
    }
    // Reached only for a value outside the enum.
    return nullptr;
}
