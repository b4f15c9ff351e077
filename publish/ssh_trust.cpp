/*
 * Builds the SSH texts put to the user (an unknown or changed host key, a key passphrase) and
 * decides whether a server's host key is trusted for a site. When the user agrees, the key is
 * pinned in the site's trust settings.
 */
#include "publish/ssh_trust.h"

#include "publish/site_trust.h"

namespace quillery {

const char kHostKeyDeclinedStatus[] =
    "Публикация отменена: ключ сервера не принят. Ничего не отправлено.";
const char kPassphraseDeclinedStatus[] =
    "Публикация отменена: пароль ключа SSH не введён. Ничего не отправлено.";

namespace {

QString KeyLines(const TSshHostKey& key) {
    return QStringLiteral("Тип ключа: %1\nОтпечаток: %2")
        .arg(QString::fromStdString(key.type), QString::fromStdString(key.fingerprint));
}

} // namespace

QString HostKeyQuestion(const QString& host, const TSshHostKey& key) {
    return QStringLiteral("Ключ сервера %1 неизвестен: его нет ни в known_hosts, ни в "
                          "настройках сайта. Сравните отпечаток с тем, который сообщает "
                          "хостинг.\n\n")
               .arg(host) +
           KeyLines(key) + QStringLiteral("\n\nДоверять этому ключу для этого сайта?");
}

// An empty earlier key is shown as a not-read placeholder.
QString ChangedHostKeyQuestion(const QString& host, const std::string& before,
                               const TSshHostKey& key) {
    return QStringLiteral("Внимание! Ключ сервера %1 изменился с тех пор, как вы доверились "
                          "ему. Возможно, кто-то перехватывает соединение.\n\n"
                          "Прежний ключ: %2\nНовый ключ: %3\n\n"
                          "Доверять новому ключу для этого сайта?")
        .arg(host,
             before.empty() ? QStringLiteral("(не прочитан)") : QString::fromStdString(before),
             QString::fromStdString(key.Text()));
}

// again marks a retry after a wrong passphrase and puts a notice before the prompt.
QString KeyPassphrasePrompt(const QString& path, bool again) {
    return (again ? QStringLiteral("Пароль не подошёл. ") : QString()) +
           QStringLiteral("Введите пароль ключа SSH %1:").arg(path);
}

bool TrustHostKey(const TSiteQuestions& site, const QString& host, const TSshHostKey& key,
                  TKnownHostKey known, const std::string& knownBefore) {
    const std::string pinned = ReadSiteTrust(site.sitePath).pinnedHostKey;
    // A matching pin wins over known_hosts, even when known_hosts reports a changed key.
    if (pinned == key.Text())
        return true;
    // A key known in known_hosts and not pinned needs no question and no pin, so the function
    // returns false.
    if (known == TKnownHostKey::Known)
        return false;
    // A key counts as changed when known_hosts holds another key or the site has a different pin,
    // and the earlier key shown comes from whichever differs. Example: the pin is ssh-ed25519
    // SHA256:A, the server shows B and known_hosts has neither, so the changed question shows A as
    // the earlier key.
    const std::string before = known == TKnownHostKey::Changed ? knownBefore : pinned;
    const bool changed = known == TKnownHostKey::Changed || !pinned.empty();
    const QString question =
        changed ? ChangedHostKeyQuestion(host, before, key) : HostKeyQuestion(host, key);
    if (!site.ask || !site.ask(question)) {
        throw TDeclinedError(changed ? "ключ сервера SSH изменился: " + key.Text()
                                     : "ключ сервера SSH неизвестен: " + key.Text(),
                             QString::fromUtf8(kHostKeyDeclinedStatus));
    }
    // A Да answer replaces any earlier pin with the presented key.
    PinHostKey(site.sitePath, key.Text());
    return true;
}

} // namespace quillery
