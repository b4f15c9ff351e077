#pragma once

#include <QString>

class TestServer;

// Seconds that "lftp mirror -R" takes to bring the server's directory in
// line with source, over that many connections at once ("--parallel"), with
// a home of its own; FTP, or SFTP where the server's host says so. Throws
// quillery::Error when lftp fails. settings are lftp "set" commands run
// before connecting (TLS, or how to start ssh).
double MirrorWithLftp(const TestServer& server, const QString& source, const QString& home,
                      const QString& settings = {}, int connections = 1);

// Removes every file of the server's folder, so the next run sends all.
// Throws quillery::Error when one cannot be removed.
void EmptyFolder(const QString& path);
