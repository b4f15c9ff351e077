/*
 * Runs each publishing run on a worker thread and carries its progress, questions and report back
 * to the publisher's thread. Start builds a SignalProgress whose Ask and AskSecret go through
 * AskFromWorker. AskFromWorker queues the question to this object's thread and blocks the worker
 * until an answer arrives or the stop token fires. The worker picks the remote folder for the
 * host, runs TPublishRun and queues Deliver with the report. Deliver joins the worker, so
 * IsRunning stays true until Finished is emitted.
 */
#include "publish/publisher.h"

#include "publish/remote_folders.h"
#include "store/error.h"

#include <QMetaObject>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace quillery {
namespace {

// Forwards the run's progress as signals; emitted from the worker, they are
// queued to the publisher's thread.
class SignalProgress final : public TPublishProgress {
public:
    using AskSecretFn = std::function<std::optional<QString>(const QString&)>;
    SignalProgress(TPublisher& publisher, std::function<bool(const QString&)> ask,
                   AskSecretFn askSecret)
        : m_publisher(publisher), m_ask(std::move(ask)), m_askSecret(std::move(askSecret)) {}
    void Step() override { emit m_publisher.ProgressStep(); }
    void Planned(int total) override { emit m_publisher.Planned(total); }
    void Advanced(int done) override { emit m_publisher.Advanced(done); }
    bool Ask(const QString& text) override { return m_ask(text); }
    std::optional<QString> AskSecret(const QString& prompt) override { return m_askSecret(prompt); }

private:
    TPublisher& m_publisher;
    std::function<bool(const QString&)> m_ask;
    AskSecretFn m_askSecret;
};

} // namespace

TPublisher::TPublisher(FtpClient& client, QObject* parent) : QObject(parent), m_client(client) {
    // Registered so the report can travel through queued calls and signals between threads.
    qRegisterMetaType<TPublishReport>();
}

TPublisher::~TPublisher() {
    // Stopping first wakes a worker waiting in AskFromWorker with its default answer; a question
    // queued to this thread would otherwise never be answered while the join blocks it.
    m_stop.request_stop();
    if (m_worker.joinable())
        m_worker.join();
}

void TPublisher::Start(const QString& sitePath, const TFtpAccount& account) {
    if (IsRunning())
        throw Error("Публикация уже идёт.");
    // A fresh source each run, since one stopped by an earlier Stop would end the new run at once.
    m_stop = std::stop_source();
    // sitePath and account are captured by value, so the caller's objects need not outlive the
    // run.
    m_worker = std::thread([this, sitePath, account, stop = m_stop.get_token()] {
        SignalProgress progress(
            *this,
            [this, stop](const QString& text) {
                // Without a SetAsk callback the answer is false, the Нет the progress interface
                // promises.
                return AskFromWorker<bool>([this, text] { return m_ask && m_ask(text); }, false,
                                           stop);
            },
            [this, stop](const QString& prompt) {
                return AskFromWorker<std::optional<QString>>(
                    [this, prompt] {
                        return m_askSecret ? m_askSecret(prompt) : std::optional<QString>();
                    },
                    std::nullopt, stop);
            });
        const std::unique_ptr<TRemoteFolder> folder = RemoteFolderFor(account.Host, m_client);
        TPublishRun run(*folder, sitePath, account, progress, stop);
        const TPublishReport report = run.Run();
        // The report is copied into the queued call, which reaches this thread after the progress
        // signals the run already queued.
        QMetaObject::invokeMethod(
            this, [this, report] { Deliver(report); }, Qt::QueuedConnection);
    });
}

void TPublisher::Stop() {
    if (IsRunning())
        m_stop.request_stop();
}

template <class Answer>
Answer TPublisher::AskFromWorker(std::function<Answer()> question, Answer whenStopped,
                                 std::stop_token stop) {
    struct Reply {
        std::mutex lock;
        std::condition_variable_any given;
        std::optional<Answer> answer;
    };
    // Shared, so the queued question can still store its answer after a stopped worker has
    // returned.
    const auto reply = std::make_shared<Reply>();
    QMetaObject::invokeMethod(
        this,
        [question = std::move(question), reply] {
            Answer answer = question();
            const std::lock_guard lock(reply->lock);
            reply->answer = std::move(answer);
            reply->given.notify_all();
        },
        Qt::QueuedConnection);
    // A stop (the window closing) must not leave the worker waiting for a
    // question nobody will answer.
    std::unique_lock lock(reply->lock);
    // Wakes when the answer is set or a stop is requested; the predicate guards against spurious
    // wakeups.
    reply->given.wait(lock, stop, [&] { return reply->answer.has_value(); });
    // If the run is stopped while the user still looks at the question, whenStopped is returned
    // and the late answer lands unused in the shared Reply.
    return reply->answer ? std::move(*reply->answer) : whenStopped;
}

void TPublisher::Deliver(const TPublishReport& report) {
    // The worker queued this call as its last act, so the join only waits for it to leave.
    // IsRunning is false before Finished, so a slot may Start again.
    m_worker.join();
    emit Finished(report);
}

} // namespace quillery
