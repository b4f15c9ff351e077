#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// A real server that a publishing test sends a site to, whatever its
// protocol: the run must behave the same over each.
class TestServer {
public:
    virtual ~TestServer() = default;

    // What a user types as the host.
    virtual QString HostAndPort() const = 0;
    virtual QString UserName() const = 0;
    virtual QString Password() const = 0;
    // The writable directory as the client names it after logging in.
    virtual QString RemoteDirectory() const = 0;
    // The same directory on the local disk.
    virtual QString LocalDirectory() const = 0;
    // What reached the directory so far, in order: "put NAME" once a file is
    // under its final name (renamed from a temporary name, or stored under
    // its own), "del NAME" for every deletion but of a temporary name.
    virtual QStringList Events() const = 0;
    // Lets runs of the site in without a question: clear text allowed where
    // the server has no TLS, the host key pinned where it speaks SSH.
    virtual void Admit(const QString& sitePath) = 0;
};

enum class TestServerKind { Vsftpd, Pyftpdlib, Proftpd, Openssh };

std::unique_ptr<TestServer> StartTestServer(TestServerKind kind);
