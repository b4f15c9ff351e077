#pragma once

#include "publish/remote_folder.h"

#include <QString>
#include <string>

namespace quillery {

// An SSH server's host key as the user compares it with what the host
// publishes: the key type ("ssh-ed25519") and the fingerprint as OpenSSH
// prints it ("SHA256:" and unpadded base64).
struct TSshHostKey {
    std::string type;
    std::string fingerprint;

    // The text pinned in the site key and shown as the previous key.
    std::string Text() const { return type + ' ' + fingerprint; }
};

// What the user's known_hosts files say of the key a server showed.
enum class TKnownHostKey { Known, Unknown, Changed };

// Decides, before anything is sent, whether to go on with a server that
// showed key. The key pinned for the site or vouched for by known_hosts goes
// on unasked; otherwise the user is asked, with a warning when the key
// differs from the one known_hosts (knownBefore) or the pin had. Да pins the
// key for the site; known_hosts is never written. Нет: TDeclinedError.
// Returns whether the key is the pinned one (as opposed to known_hosts').
bool TrustHostKey(const TSiteQuestions& site, const QString& host, const TSshHostKey& key,
                  TKnownHostKey known, const std::string& knownBefore);

// The questions TrustHostKey asks, default No.
QString HostKeyQuestion(const QString& host, const TSshHostKey& key);
QString ChangedHostKeyQuestion(const QString& host, const std::string& before,
                               const TSshHostKey& key);
// The prompt for the passphrase of the key file at path; again after a
// passphrase that did not open it.
QString KeyPassphrasePrompt(const QString& path, bool again);

extern const char kHostKeyDeclinedStatus[];    // UTF-8
extern const char kPassphraseDeclinedStatus[]; // UTF-8

} // namespace quillery
