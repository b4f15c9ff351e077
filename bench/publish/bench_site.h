#pragma once

#include "publish/publish_report.h"

#include <QString>
#include <functional>

class TestServer;
namespace quillery {
struct TFtpAccount;
} // namespace quillery

// Makes site (a folder path ending in '/') a site of count pages of size
// random bytes each, page0000.htm on, and an index naming none of them.
void WriteRandomPages(const QString& site, int count, int size);

// Marks every file of site changed, so the next run sends the whole site.
void MarkAllChanged(const QString& site);

// The account that reaches server's directory.
quillery::TFtpAccount AccountOf(const TestServer& server);

struct TTimedRun {
    double seconds;
    quillery::TPublishReport report;
};
// One publishing run of site to server through a fresh client; throws unless
// every operation succeeded.
TTimedRun PublishOnce(const TestServer& server, const QString& site);

// main() of a benchmark without a window: run gets a throwaway folder that
// also holds the settings; an error is printed after name and gives 1.
int RunBenchmark(int argc, char* argv[], const char* name,
                 const std::function<void(const QString& work)>& run);
