/*
 * Builds and drives the FTP account dialog: one row per text field, then a spin box for concurrent
 * connections, then OK and Cancel. Each user edit of a field and each spin box change is written
 * at once to the site key's FTP section, except the password, which goes through
 * WriteSitePassword. Showing the dialog reloads every field from the site key. SetSitePath must
 * come first, because reading and writing both use that path. Storage failures go to the asker
 * through RunReportingErrors and are not thrown out of the slots.
 */
#include "shell/ftp_dlg.h"

#include "editor/commands/dialog_buttons.h"
#include "shell/error_handler.h"
#include "store/settings_store.h"
#include "store/site_password.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>

namespace quillery {
namespace {

// This is also the spin box's object name, so the widget and its entry share one name, as each
// text field does with its entry.
const QString kEntryConnections = QStringLiteral("Connections");

} // namespace

TFTPDlg::TFTPDlg(QWidget* parent, Asker& asker)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      m_asker(asker) {
    setObjectName(QStringLiteral("FTPDlg"));
    setWindowTitle(QStringLiteral("Синхронизация"));

    auto* grid = new QGridLayout;
    m_host = AddField(*grid, kEntryHost, "Адрес ftp сервера:");
    m_username = AddField(*grid, kEntryUsername, "Логин:");
    m_password = AddField(*grid, kEntryPassword, "Пароль:");
    m_dir = AddField(*grid, kEntryDir, "Директория на сервере:");
    m_connections = new QSpinBox(this);
    m_connections->setObjectName(kEntryConnections);
    // The lower bound of 1 keeps at least one connection in every value the spin box holds or
    // stores.
    m_connections->setRange(1, kMaxConnections);
    m_connections->setToolTip(QStringLiteral(
        "Сколько файлов отправлять одновременно. Если сервер примет меньше соединений, "
        "публикация пойдёт по тем, что он принял."));
    auto* connectionsLabel = new QLabel(QStringLiteral("Соединений одновременно:"), this);
    connectionsLabel->setBuddy(m_connections);
    const int row = grid->rowCount();
    grid->addWidget(connectionsLabel, row, 0);
    grid->addWidget(m_connections, row, 1, Qt::AlignLeft);
    // valueChanged fires for typing and for arrow steps alike. FormShow blocks it while loading,
    // so a load does not write the value straight back.
    connect(m_connections, &QSpinBox::valueChanged, this, [this](int connections) {
        WriteEntry(kEntryConnections, QString::number(connections));
    });
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    grid->setColumnMinimumWidth(1, 220);

    QDialogButtonBox* buttons = OkCancelButtons(*this, Qt::Horizontal);
    m_ok = buttons->buttons().value(0);
    m_cancel = buttons->buttons().value(1);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // SetFixedSize makes the dialog take the layout's size hint and stops it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Focus moves down the fields in row order, then to OK and then to Cancel.
    setTabOrder(m_host, m_username);
    setTabOrder(m_username, m_password);
    setTabOrder(m_password, m_dir);
    setTabOrder(m_dir, m_connections);
    setTabOrder(m_connections, m_ok);
    setTabOrder(m_ok, m_cancel);
}

// A labelled edit in the next row; its name is the entry it is stored under.
QLineEdit* TFTPDlg::AddField(QGridLayout& grid, const char* name, const char* label) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    auto* caption = new QLabel(QString::fromUtf8(label), this);
    caption->setBuddy(edit);
    // Each earlier row holds exactly one caption and one edit, so half the item count is the next
    // free row. After two fields the count is 4, which gives row 2.
    const int row = grid.count() / 2;
    grid.addWidget(caption, row, 0);
    grid.addWidget(edit, row, 1);
    // textEdited fires only for user edits, not for setText, so FormShow filling the fields does
    // not write back what it has just read.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { EditExit(edit); });
    return edit;
}

void TFTPDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows that Qt or the code issues, such as the one from exec, reload the fields. A show
    // from the window system leaves the typed text as it is.
    if (!event->spontaneous())
        FormShow();
}

void TFTPDlg::FormShow() {
    RunReportingErrors(m_asker, [this] {
        {
            // The inner block ends the site key view's lifetime before the password is read from
            // its own store.
            const TIniView siteKey(SiteKeyPath(m_sitePath));
            for (QLineEdit* edit : {m_host, m_username, m_dir})
                edit->setText(siteKey.ReadText(QLatin1String(kSectionFtp), edit->objectName()));
            bool number = false;
            // A missing or non-numeric entry leaves number false, and the spin box falls back to
            // kDefaultConnections. A stored value outside 1..kMaxConnections is clamped by
            // setValue.
            const int connections =
                siteKey.ReadText(QLatin1String(kSectionFtp), kEntryConnections).toInt(&number);
            const QSignalBlocker quiet(m_connections);
            m_connections->setValue(number ? connections : kDefaultConnections);
        }
        m_password->setText(ReadSitePassword(m_sitePath));
    });
    // The focus is set even when loading failed, because RunReportingErrors reports the failure
    // and returns.
    m_host->setFocus();
}

TFtpAccount TFTPDlg::Account() const {
    return {m_host->text(), m_username->text(), m_password->text(), m_dir->text(),
            m_connections->value()};
}

void TFTPDlg::EditExit(QLineEdit* edit) {
    // The password never enters the site key; it is stored on its own through WriteSitePassword.
    if (edit == m_password)
        RunReportingErrors(m_asker, [&] { WriteSitePassword(m_sitePath, edit->text()); });
    else
        WriteEntry(edit->objectName(), edit->text());
}

void TFTPDlg::WriteEntry(const QString& entry, const QString& value) {
    RunReportingErrors(m_asker, [&] {
        TIniView siteKey(SiteKeyPath(m_sitePath));
        siteKey.WriteText(QLatin1String(kSectionFtp), entry, value);
        // Close runs inside the guarded lambda, so anything it throws is reported in the same way
        // as a failed write.
        siteKey.Close();
    });
}

} // namespace quillery
