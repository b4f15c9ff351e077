#pragma once

#include "publish/remote_folder.h"

#include <QDialog>

class QGridLayout;
class QLineEdit;
class QAbstractButton;
class QSpinBox;

namespace quillery {

class Asker;

// TFTPDlg: the site's FTP account and how many connections publishing may
// use at once. Each field is stored in section "FTP" of the site key at
// every keystroke, so a cancelled dialog keeps what was typed; the password
// goes to the system's keyring where one answers.
class TFTPDlg final : public QDialog {
    Q_OBJECT
public:
    TFTPDlg(QWidget* parent, Asker& asker);
    Q_DISABLE_COPY_MOVE(TFTPDlg)

    QLineEdit* Host() const { return m_host; }
    QLineEdit* Username() const { return m_username; }
    QLineEdit* Password() const { return m_password; }
    QLineEdit* Dir() const { return m_dir; }
    QSpinBox* Connections() const { return m_connections; }
    QAbstractButton* OKBtn() const { return m_ok; }
    QAbstractButton* CancelBtn() const { return m_cancel; }

    // The site whose key the dialog reads and writes; set before showing.
    void SetSitePath(const QString& sitePath) { m_sitePath = sitePath; }

    // Fills the fields from the site key and puts the focus on Host.
    void FormShow();
    // Stores the text of edit under the entry named like it.
    void EditExit(QLineEdit* edit);
    // The account as the fields hold it.
    TFtpAccount Account() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* AddField(QGridLayout& grid, const char* name, const char* label);
    // Writes one entry of the site key's FTP section, reporting a failure.
    void WriteEntry(const QString& entry, const QString& value);

    Asker& m_asker;
    QString m_sitePath;
    QLineEdit* m_host;
    QLineEdit* m_username;
    QLineEdit* m_password;
    QLineEdit* m_dir;
    QSpinBox* m_connections;
    QAbstractButton* m_ok;
    QAbstractButton* m_cancel;
};

} // namespace quillery
