/*
 * Runs one background thread, started by the first Arm, that sleeps until the armed deadline and
 * then shuts the socket down. A blocked call on that socket then fails. Arm and Disarm change the
 * watched descriptor and deadline under the mutex, and Fired tells the owner whether the timeout
 * caused the failure.
 */
#include "publish/socket_watchdog.h"

#include <sys/socket.h>

namespace quillery {

// Requesting a stop wakes the thread's stop-aware waits, and joining it keeps Watch from touching
// members that are being destroyed.
TSocketWatchdog::~TSocketWatchdog() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void TSocketWatchdog::Arm(int fd, std::chrono::seconds limit) {
    {
        const std::lock_guard lock(m_mutex);
        m_fd = fd;
        m_deadline = std::chrono::steady_clock::now() + limit;
    }
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { Watch(stop); });
    m_changed.notify_all();
}

void TSocketWatchdog::Disarm() {
    const std::lock_guard lock(m_mutex);
    m_fd = -1;
}

bool TSocketWatchdog::Fired() const {
    const std::lock_guard lock(m_mutex);
    return m_fired;
}

void TSocketWatchdog::Reset() {
    const std::lock_guard lock(m_mutex);
    m_fired = false;
}

void TSocketWatchdog::Watch(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    while (!stop.stop_requested()) {
        if (m_fd < 0) {
            m_changed.wait(lock, stop, [this] { return m_fd >= 0; });
            continue;
        }
        const auto deadline = m_deadline;
        // Woken early by a new Arm or Disarm: look again.
        if (m_changed.wait_until(lock, stop, deadline,
                                 [&] { return m_fd < 0 || m_deadline != deadline; })) {
            continue;
        }
        // The socket is shut down, not closed, so the owner still closes the descriptor; clearing
        // m_fd means one Arm fires at most once.
        if (!stop.stop_requested() && m_fd >= 0) {
            ::shutdown(m_fd, SHUT_RDWR);
            m_fired = true;
            m_fd = -1;
        }
    }
}

} // namespace quillery
