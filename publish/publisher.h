#pragma once

#include "publish/publish_run.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <thread>

namespace quillery {

class FtpClient;

// Runs publishing off the user-interface thread, one worker per run, so the
// window stays painted while the server answers. Progress and the result
// arrive as signals on the thread that owns this object, in the order the
// run produced them; IsRunning stays true until Finished is delivered.
class TPublisher final : public QObject {
    Q_OBJECT
public:
    TPublisher(FtpClient& client, QObject* parent);
    // Stops a run still going and waits for its worker.
    ~TPublisher() override;
    Q_DISABLE_COPY_MOVE(TPublisher)

    // Throws Error when a run is in progress.
    void Start(const QString& sitePath, const TFtpAccount& account);
    // Asks the run to end before its next operation; the connection is
    // closed with QUIT and Finished reports the run as stopped.
    void Stop();
    // Until the finished run's report is delivered.
    bool IsRunning() const { return m_worker.joinable(); }
    // Puts the run's Yes/No questions to the user, on this object's thread;
    // the run waits for the answer. Without it every question is answered Нет.
    void SetAsk(std::function<bool(const QString&)> ask) { m_ask = std::move(ask); }
    // The same for the secrets a run asks for; without it each is cancelled.
    void SetAskSecret(std::function<std::optional<QString>(const QString&)> askSecret) {
        m_askSecret = std::move(askSecret);
    }

signals:
    void ProgressStep();
    void Planned(int total);
    void Advanced(int done);
    void Finished(const quillery::TPublishReport& report);

private:
    void Deliver(const TPublishReport& report);
    // From the worker: runs question on this object's thread and blocks
    // until it is answered, or the run is stopped (then whenStopped).
    template <class Answer>
    Answer AskFromWorker(std::function<Answer()> question, Answer whenStopped,
                         std::stop_token stop);

    FtpClient& m_client;
    std::function<bool(const QString&)> m_ask;
    std::function<std::optional<QString>(const QString&)> m_askSecret;
    std::stop_source m_stop;
    std::thread m_worker;
};

} // namespace quillery
