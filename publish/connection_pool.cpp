/*
 * Holds the run's own connection plus up to size - 1 more, each opened the first time a Share
 * wants it. Share runs the work on one jthread per extra slot and on the caller's thread for the
 * first connection. The jthreads join when Share returns. Refusals are recorded under m_lock
 * because slots open concurrently. Used, Refusal and Live report on the pool between or after
 * shares.
 */
#include "publish/connection_pool.h"

#include "publish/error_reason.h"

#include <algorithm>
#include <thread>

namespace quillery {

// size is raised to at least 1, and m_extra gets size - 1 slots. A size of 4 gives 3 slots; a size
// of 0 gives 1 connection and no slots.
TConnectionPool::TConnectionPool(TRemoteFolder& first, int size,
                                 std::function<void(TRemoteFolder&)> open, std::stop_token stop)
    : m_first(first), m_size(std::max(size, 1)), m_open(std::move(open)), m_stop(std::move(stop)),
      m_extra(std::size_t(m_size - 1)) {}

TConnectionPool::~TConnectionPool() {
    for (Slot& slot : m_extra)
        if (slot.folder)
            slot.folder->Disconnect();
}

void TConnectionPool::Share(int wanted, const std::function<bool(TRemoteFolder&)>& work) {
    const auto drain = [&work](TRemoteFolder& folder) {
        while (folder.Connected() && work(folder)) {
        }
    };
    std::vector<std::jthread> others;
    // wanted is clamped to the range 1 to m_size. For example, wanted 2 with size 4 starts one
    // thread, and wanted 0 starts none.
    const std::size_t extra = std::size_t(std::clamp(wanted, 1, m_size) - 1);
    for (std::size_t i = 0; i < extra; ++i) {
        // Each thread owns slot i by index, so no two threads of one Share touch the same slot.
        // The vector's jthreads join as it goes out of scope, after the first connection has
        // drained.
        others.emplace_back([this, &drain, &slot = m_extra[i]] {
            if (TRemoteFolder* folder = Open(slot)) {
                slot.used = true;
                drain(*folder);
            }
        });
    }
    if (m_first.Connected()) {
        m_firstUsed = true;
        drain(m_first);
    }
}

TRemoteFolder* TConnectionPool::Open(Slot& slot) {
    // A slot is opened only once. Later it returns its connection only while that connection is
    // still open, so a refused or lost slot is never retried.
    if (slot.tried)
        return slot.folder && slot.folder->Connected() ? slot.folder.get() : nullptr;
    // Once a stop is requested, no new connection is opened.
    if (m_stop.stop_requested())
        return nullptr;
    slot.tried = true;
    slot.folder = m_first.Another();
    try {
        m_open(*slot.folder);
        return slot.folder.get();
    } catch (const std::exception& refused) {
        // The refused folder is disconnected and dropped. Because tried stays set, the slot is not
        // tried again.
        slot.folder->Disconnect();
        slot.folder.reset();
        const std::lock_guard lock(m_lock);
        // Only the first refusal is kept; the lock guards against several threads being refused at
        // the same time.
        if (m_refusal.isEmpty())
            m_refusal = ErrorReason(refused);
    }
    return nullptr;
}

int TConnectionPool::Used() const {
    return int(m_firstUsed) +
           int(std::count_if(m_extra.begin(), m_extra.end(), [](const Slot& s) { return s.used; }));
}

QString TConnectionPool::Refusal() const {
    const std::lock_guard lock(m_lock);
    return m_refusal;
}

// The first connection is preferred, then the extras in slot order.
TRemoteFolder* TConnectionPool::Live() {
    if (m_first.Connected())
        return &m_first;
    for (Slot& slot : m_extra)
        if (slot.folder && slot.folder->Connected())
            return slot.folder.get();
    return nullptr;
}

} // namespace quillery
