#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quillery {

// Ends a wait on a socket that lasts longer than a limit by shutting the
// socket down under the waiting call, which then fails: for libraries that
// wait for an answer without a limit of their own (libssh 0.10 waits so for
// SFTP answers). A socket shut down stays so; the connection is lost.
class TSocketWatchdog final {
public:
    TSocketWatchdog() = default;
    ~TSocketWatchdog();
    TSocketWatchdog(const TSocketWatchdog&) = delete;
    TSocketWatchdog& operator=(const TSocketWatchdog&) = delete;

    // Watches fd from now for limit; again from now when already watching.
    void Arm(int fd, std::chrono::seconds limit);
    void Disarm();
    // The socket was shut down since Reset.
    bool Fired() const;
    void Reset();

    // Armed for its lifetime.
    class Scope {
    public:
        Scope(TSocketWatchdog& watchdog, int fd, std::chrono::seconds limit)
            : m_watchdog(watchdog) {
            m_watchdog.Arm(fd, limit);
        }
        ~Scope() { m_watchdog.Disarm(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TSocketWatchdog& m_watchdog;
    };

private:
    void Watch(std::stop_token stop);

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    int m_fd = -1;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_fired = false;
    std::jthread m_thread;
};

} // namespace quillery
