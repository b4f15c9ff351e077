#pragma once

#include <QString>
#include <functional>

namespace quillery {
struct TFtpAccount;
} // namespace quillery

// The longest time in milliseconds between two turns of the main window's
// event loop while it publishes site with account, the window settled
// first; prints it with the run's time and the status it ends with.
double LongestPauseWhilePublishing(const QString& site, const quillery::TFtpAccount& account);

// main() of a benchmark with the main window: the headless engine, then run
// in a throwaway folder that also holds the settings; an error is printed
// after name and gives 1.
int RunWindowBenchmark(int argc, char* argv[], const char* name,
                       const std::function<void(const QString& work)>& run);
