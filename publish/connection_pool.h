#pragma once

#include "publish/remote_folder.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace quillery {

// The connections of one run to the same server directory, for the work
// that can go over several at once. The run's own connection comes first;
// the others are opened when work first wants them, each on a thread of its
// own, so one slow login holds up nobody. A connection the server refuses
// (421 past its limit, or closed at login) is not used, and not tried again
// in that run: the work goes on over those there are.
class TConnectionPool final {
public:
    // open connects a new folder and makes the run's directory current.
    TConnectionPool(TRemoteFolder& first, int size, std::function<void(TRemoteFolder&)> open,
                    std::stop_token stop);
    // Disconnects the connections the pool opened.
    ~TConnectionPool();
    TConnectionPool(const TConnectionPool&) = delete;
    TConnectionPool& operator=(const TConnectionPool&) = delete;

    // Calls work over as many connections as the pool has, at most wanted,
    // each connection on a thread of its own (the first one's on the
    // caller's), again and again until it returns false; returns once
    // every connection is through. work returns false when nothing is left
    // for it or its connection is lost.
    void Share(int wanted, const std::function<bool(TRemoteFolder&)>& work);

    // Connections that took part in work so far.
    int Used() const;
    int Size() const { return m_size; }
    // Why the first connection beyond the first was refused; empty if none was.
    QString Refusal() const;
    // A connection still open, for what goes over one; null once all are lost.
    TRemoteFolder* Live();

private:
    struct Slot {
        std::unique_ptr<TRemoteFolder> folder;
        bool tried = false;
        bool used = false;
    };
    // The slot's connection, opened on first use; null when refused.
    TRemoteFolder* Open(Slot& slot);

    TRemoteFolder& m_first;
    int m_size;
    std::function<void(TRemoteFolder&)> m_open;
    std::stop_token m_stop;
    bool m_firstUsed = false;
    std::vector<Slot> m_extra;
    mutable std::mutex m_lock;
    QString m_refusal;
};

} // namespace quillery
