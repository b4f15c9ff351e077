/*
 * Implements Asker with Qt's standard modal boxes over the parent given at construction. Each box
 * is titled with the application's display name, and each call blocks until the user closes it.
 */
#include "shell/asker.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace quillery {

bool BoxAsker::Confirm(const QString& text, Answer byDefault) {
    // The box has only Yes and No, and the default button follows byDefault; the result is true
    // only when the box returns Yes.
    return QMessageBox::question(m_parent, QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 byDefault == Answer::Yes ? QMessageBox::Yes : QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> BoxAsker::AskSecret(const QString& prompt) {
    bool given = false;
    const QString secret = QInputDialog::getText(m_parent, QApplication::applicationDisplayName(),
                                                 prompt, QLineEdit::Password, {}, &given);
    // Cancel leaves given false, so a cancelled prompt yields none, while an accepted empty entry
    // yields an empty secret.
    if (!given)
        return std::nullopt;
    return secret;
}

void BoxAsker::ShowError(const QString& text) {
    QMessageBox::critical(m_parent, QApplication::applicationDisplayName(), text);
}

void BoxAsker::ShowWarning(const QString& text) {
    QMessageBox::warning(m_parent, QApplication::applicationDisplayName(), text);
}

} // namespace quillery
