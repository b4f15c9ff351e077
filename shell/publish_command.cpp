/*
 * Connects the shell's publish action to a TPublisher. FTPExecute shows the FTP dialog and, on OK,
 * starts a run with the account the dialog holds. Publisher signals then drive a status-bar
 * indicator, made of a progress bar and a stop button, and a spinner text in the status panel.
 * When the run finishes, the status text, a summary tooltip and the full report are set. The
 * result is saved for the site only when the run reached the server. The publisher's yes/no
 * questions and secret prompts go through the asker.
 */
#include "shell/publish_command.h"

#include "publish/publisher.h"
#include "shell/asker.h"
#include "shell/error_handler.h"
#include "shell/ftp_dlg.h"
#include "shell/pressed_button.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QToolButton>

namespace quillery {
namespace {

// Four spinner frames; ProgressStep steps through them with an index taken modulo 4.
constexpr const char* kProgressTexts[] = {"Синхронизация |", "Синхронизация /", "Синхронизация -",
                                          "Синхронизация \\"};

} // namespace

TPublishCommand::TPublishCommand(TFTPDlg& dialog, TPublisher& publisher, QLabel& statusPanel,
                                 Asker& asker, QWidget* parent)
    : QObject(parent), m_dialog(dialog), m_publisher(publisher), m_statusPanel(statusPanel),
      m_asker(asker) {
    // The indicator is parented to the given widget rather than to this object, and it stays
    // hidden until a run starts.
    m_indicator = new QWidget(parent);
    m_indicator->setObjectName(QStringLiteral("PublishIndicator"));
    m_progress = new QProgressBar(m_indicator);
    m_progress->setObjectName(QStringLiteral("PublishProgress"));
    m_progress->setFormat(QStringLiteral("%v из %m"));
    m_progress->setFixedWidth(140);
    m_stop = new QToolButton(m_indicator);
    m_stop->setObjectName(QStringLiteral("PublishStop"));
    m_stop->setText(QStringLiteral("Остановить"));
    m_stop->setToolTip(QStringLiteral("Остановить публикацию после текущего файла"));
    m_stop->setStatusTip(m_stop->toolTip());
    auto* layout = new QHBoxLayout(m_indicator);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_progress);
    layout->addWidget(m_stop);
    m_indicator->hide();

    connect(m_stop, &QToolButton::clicked, this, &TPublishCommand::StopRun);
    connect(&m_publisher, &TPublisher::ProgressStep, this, &TPublishCommand::ProgressStep);
    connect(&m_publisher, &TPublisher::Planned, this, [this](int total) {
        m_progress->setRange(0, total);
        m_progress->setValue(0);
    });
    connect(&m_publisher, &TPublisher::Advanced, m_progress, &QProgressBar::setValue);
    connect(&m_publisher, &TPublisher::Finished, this, &TPublishCommand::Finished);
    // Every question the publisher asks defaults to No, so pressing Enter alone never agrees.
    m_publisher.SetAsk(
        [this](const QString& text) { return m_asker.Confirm(text, Asker::Answer::No); });
    m_publisher.SetAskSecret([this](const QString& prompt) { return m_asker.AskSecret(prompt); });
}

bool TPublishCommand::IsRunning() const {
    return m_publisher.IsRunning();
}

void TPublishCommand::SetSitePath(const QString& sitePath) {
    m_sitePath = sitePath;
    // When an earlier run has left a report on disk, the panel's tooltip points the user to it.
    if (QFileInfo::exists(LastReportPath(sitePath)))
        m_statusPanel.setToolTip(QString::fromUtf8(kReportHint));
}

void TPublishCommand::FTPExecute(QAbstractButton* button) {
    // Pressing again while a run is going does nothing, and the dialog is not reopened.
    if (m_publisher.IsRunning())
        return;
    m_progressCounter = 0;
    TPressedButton pressed(button);
    m_leave();
    m_dialog.SetSitePath(m_sitePath);
    if (m_dialog.exec() != QDialog::Accepted)
        return;
    // Release is reached only on the accepted path, just before the run starts.
    pressed.Release();

    m_publisher.Start(m_sitePath, m_dialog.Account());
    // A 0..0 range shows the bar as busy until Planned sets the real total and resets it to 0.
    m_progress->setRange(0, 0);
    m_stop->setEnabled(true);
    m_indicator->show();
    // m_holdOff gets true here and false in Finished, so its two calls bracket the run.
    m_holdOff(true);
}

void TPublishCommand::StopRun() {
    if (!m_publisher.IsRunning())
        return;
    m_publisher.Stop();
    // The button is disabled after the first request, so Stop is asked of the publisher only once
    // per run.
    m_stop->setEnabled(false);
}

void TPublishCommand::ProgressStep() {
    m_statusPanel.setText(QString::fromUtf8(kProgressTexts[m_progressCounter]));
    // The counter wraps at 4: after frame 3 it goes back to 0. FTPExecute resets it to 0, so each
    // run starts at the first frame.
    m_progressCounter = (m_progressCounter + 1) % 4;
}

void TPublishCommand::Finished(const TPublishReport& report) {
    const QLocale locale = QLocale::system();
    const QString status = PublishStatusText(report, locale);
    m_statusPanel.setText(status);
    m_statusPanel.setToolTip(PublishSummary(report));
    m_lastReport = PublishReportText(report, locale);
    m_indicator->hide();
    m_holdOff(false);
    // Only a run that reached the server replaces the saved result, so a failed connection does
    // not overwrite the site's previous report.
    if (report.ReachedServer()) {
        RunReportingErrors(m_asker, [&] { SaveRunResult(m_sitePath, status, m_lastReport); });
    }
    emit RunFinished();
}

QString TPublishCommand::LastReportText() const {
    // Before any run finishes in this session, the text comes from the report saved for the site.
    if (!m_lastReport.isEmpty())
        return m_lastReport;
    return ReadLastReport(m_sitePath);
}

} // namespace quillery
