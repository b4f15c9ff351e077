/*
 * Implements the remote folder over SSH and SFTP with libssh. Connect sets up the session, then
 * checks the server's host key against known_hosts and the site's decisions. It then logs in,
 * trying no authentication, the agent, key files, the password and keyboard-interactive in that
 * order, and only then opens the SFTP channel. Each later operation first takes a Bounded scope,
 * which refuses a lost session and arms the socket watchdog for m_timeout. Paths are joined onto
 * the directory Open stored. Failures throw Error with libssh's session error or the SFTP status
 * as text, and those that lose the session also disconnect.
 */
#include "publish/sftp_remote_folder.h"

#include "publish/ftp_host.h"
#include "publish/ssh_trust.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quillery {
namespace {

// Bytes a write request carries. libssh 0.10 waits for each write's answer,
// so fewer, larger requests are faster; OpenSSH's server takes requests of up
// to 256 KiB and says so with limits@openssh.com, others are only known to
// take 32 KiB.
constexpr std::size_t kLargeWrite = 192 * 1024;
constexpr std::size_t kSmallWrite = 32 * 1024;
// Wrong passphrases allowed per key file before that key is given up.
constexpr int kPassphraseTries = 3;
// Rounds of keyboard-interactive questions, empty ones included.
constexpr int kInteractiveRounds = 4;

// libssh's objects, freed or closed by the function given.
template <auto Free> struct Release {
    // Lets unique_ptr free each libssh object with its own function, e.g. Attributes calls
    // sftp_attributes_free.
    void operator()(auto* object) const { Free(object); }
};
using Key = std::unique_ptr<ssh_key_struct, Release<ssh_key_free>>;
using Attributes = std::unique_ptr<sftp_attributes_struct, Release<sftp_attributes_free>>;
using Dir = std::unique_ptr<sftp_dir_struct, Release<sftp_closedir>>;
using File = std::unique_ptr<sftp_file_struct, Release<sftp_close>>;

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// ~/.ssh, with ~ from HOME.
QString SshDirectory() {
    return QDir::homePath() + QStringLiteral("/.ssh");
}

// Turns an SFTP status code into the message text; no-such-file and no-such-path share one text,
// and unknown codes keep their number.
std::string SftpReason(int code) {
    switch (code) {
    case SSH_FX_NO_SUCH_FILE:
    case SSH_FX_NO_SUCH_PATH:
        return "нет такого файла или директории";
    case SSH_FX_PERMISSION_DENIED:
        return "доступ запрещён";
    case SSH_FX_FILE_ALREADY_EXISTS:
        return "файл уже существует";
    case SSH_FX_WRITE_PROTECT:
        return "защищено от записи";
    case SSH_FX_OP_UNSUPPORTED:
        return "сервер не поддерживает эту операцию";
    default:
        return "сервер отказал (код SFTP " + std::to_string(code) + ")";
    }
}

// Either source can give the type: permission bits S_IFREG or the type field for a file. An entry
// without permissions and without a known type gives Unknown.
TRemoteEntry::Type EntryType(const sftp_attributes_struct& attributes) {
    // Protocol 3 tells the type only in the permission bits.
    const unsigned type =
        (attributes.flags & SSH_FILEXFER_ATTR_PERMISSIONS) ? attributes.permissions & S_IFMT : 0;
    if (type == S_IFREG || attributes.type == SSH_FILEXFER_TYPE_REGULAR)
        return TRemoteEntry::Type::File;
    if (type == S_IFDIR || attributes.type == SSH_FILEXFER_TYPE_DIRECTORY)
        return TRemoteEntry::Type::Folder;
    return TRemoteEntry::Type::Unknown;
}

// The SHA-256 fingerprint the user compares; failure at either step throws.
TSshHostKey DescribeKey(ssh_key key) {
    unsigned char* hash = nullptr;
    std::size_t size = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &size) != 0)
        throw Error("не удалось вычислить отпечаток ключа сервера SSH");
    char* fingerprint = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, size);
    ssh_clean_pubkey_hash(&hash);
    if (!fingerprint)
        throw Error("не удалось вычислить отпечаток ключа сервера SSH");
    TSshHostKey described{ssh_key_type_to_char(ssh_key_type(key)), fingerprint};
    ssh_string_free_char(fingerprint);
    return described;
}

// The key ~/.ssh/known_hosts holds for hostEntry ("name" or "[name]:port"),
// as the user compares it; empty when none is found.
std::string KnownHostKey(const std::string& hostEntry) {
    QFile file(SshDirectory() + QStringLiteral("/known_hosts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Returns the first line libssh parses as an entry for hostEntry with a key; other lines are
    // skipped.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ssh_knownhosts_entry* entry = nullptr;
        if (ssh_known_hosts_parse_line(hostEntry.c_str(), line.constData(), &entry) == SSH_OK &&
            entry && entry->publickey) {
            const std::string described = DescribeKey(entry->publickey).Text();
            ssh_knownhosts_entry_free(entry);
            return described;
        }
        ssh_knownhosts_entry_free(entry);
    }
    return {};
}

// Big-endian, as SFTP packets carry integers: 258 becomes the bytes 00 00 01 02.
void PutUint32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

// Big-endian read of four bytes starting at at; callers read the bytes with ReadChannel first,
// which sizes in to hold them.
std::uint32_t GetUint32(const std::string& in, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}

// An SFTP string: its length as four bytes, then its bytes, so "ab" becomes 00 00 00 02 a b.
void PutString(std::string& out, std::string_view text) {
    PutUint32(out, std::uint32_t(text.size()));
    out += text;
}

// Loops over short reads until size bytes arrived; a read of zero or less (timeout, end of
// channel, error) gives false.
bool ReadChannel(ssh_channel channel, std::string& into, std::size_t size, int timeoutMs) {
    into.resize(size);
    for (std::size_t got = 0; got < size;) {
        const int read = ssh_channel_read_timeout(channel, into.data() + got,
                                                  std::uint32_t(size - got), 0, timeoutMs);
        if (read <= 0)
            return false;
        got += std::size_t(read);
    }
    return true;
}

// The status code of OpenSSH's posix-rename, which replaces to in one step,
// or nothing when the channel failed. libssh 0.10 offers only the protocol's
// own rename, which refuses an existing target; as it waits for every answer
// before returning, no other request is outstanding while this one passes.
std::optional<std::uint32_t> PosixRename(sftp_session sftp, const std::string& from,
                                         const std::string& to, int timeoutMs) {
    // The id comes from the session's own counter, so the reply can be matched and later libssh
    // requests do not reuse it.
    const std::uint32_t id = ++sftp->id_counter;
    // Body layout: type EXTENDED, id, extension name, from, to; the packet then prefixes the
    // body's length.
    std::string body(1, char(SSH_FXP_EXTENDED));
    PutUint32(body, id);
    PutString(body, "posix-rename@openssh.com");
    PutString(body, from);
    PutString(body, to);
    std::string packet;
    PutUint32(packet, std::uint32_t(body.size()));
    packet += body;
    if (ssh_channel_write(sftp->channel, packet.data(), std::uint32_t(packet.size())) !=
        int(packet.size())) {
        return std::nullopt;
    }
    std::string reply;
    if (!ReadChannel(sftp->channel, reply, 4, timeoutMs))
        return std::nullopt;
    // Anything but a STATUS reply for this id, between 9 and 65536 bytes, counts as a broken
    // channel. The 9 bytes are the type byte, the id and the status code.
    const std::uint32_t length = GetUint32(reply, 0);
    if (length < 9 || length > 65536 || !ReadChannel(sftp->channel, reply, length, timeoutMs) ||
        std::uint8_t(reply[0]) != SSH_FXP_STATUS || GetUint32(reply, 1) != id) {
        return std::nullopt;
    }
    // The status follows the type and the id, at offset 5; the message after it is read but not
    // used.
    return GetUint32(reply, 5);
}

// What the passphrase callback needs: the question, and what came of it.
struct PassphraseAsk {
    const TSiteQuestions& site;
    QString path;
    // Set after a try, so the prompt is made as a repeat.
    bool again = false;
    // Whether the callback reached the user this try; LogInWithKey tells a wrong passphrase from
    // an unreadable key by it.
    bool asked = false;
    bool cancelled = false;
};

// libssh's passphrase callback: copies the answer with its terminating zero into buffer. No
// askSecret or a zero size fails without asking. An answer that does not fit fails too: a 10-byte
// answer needs size of at least 11.
int AskPassphrase(const char*, char* buffer, std::size_t size, int, int, void* data) {
    auto& ask = *static_cast<PassphraseAsk*>(data);
    if (!ask.site.askSecret || size == 0)
        return -1;
    ask.asked = true;
    const std::optional<QString> answer =
        ask.site.askSecret(KeyPassphrasePrompt(ask.path, ask.again));
    if (!answer) {
        ask.cancelled = true;
        return -1;
    }
    QByteArray bytes = answer->toUtf8();
    const bool fits = std::size_t(bytes.size()) < size;
    if (fits)
        std::memcpy(buffer, bytes.constData(), std::size_t(bytes.size()) + 1);
    // The UTF-8 copy of the passphrase is overwritten before it goes away.
    bytes.fill('\0');
    return fits ? 0 : -1;
}

} // namespace

bool IsSftpHost(const QString& host) {
    // Passes the host's UTF-8 bytes to the string_view overload.
    return IsSftpHost(std::string_view(host.toStdString()));
}

TSftpRemoteFolder::~TSftpRemoteFolder() {
    // Closes any session left, bounded like every disconnect.
    Disconnect();
}

// A new, unconnected folder with the same time limit, for another connection; it must Connect on
// its own.
std::unique_ptr<TRemoteFolder> TSftpRemoteFolder::Another() const {
    auto another = std::make_unique<TSftpRemoteFolder>();
    another->SetTimeout(m_timeout);
    return another;
}

void TSftpRemoteFolder::Connect(const TFtpAccount& account, const TSiteQuestions& site) {
    // Drops any earlier session first, so Connect may run again on the same object.
    Disconnect();
    const TFtpEndpoint endpoint = ParseSftpHost(account.Host.toStdString());
    m_ssh = ssh_new();
    if (!m_ssh)
        throw Error("не удалось начать сеанс SSH");
    const std::string sshDir = QFile::encodeName(SshDirectory()).toStdString();
    const std::string knownHosts = sshDir + "/known_hosts";
    const std::string user = Utf8(account.Username);
    const unsigned port = endpoint.port;
    // libssh reads the timeout as a long in seconds and the port as an unsigned int, hence these
    // typed locals.
    const long timeout = long(m_timeout.count());
    // With config processing off, the user's SSH config files are not read and only the options
    // set here apply.
    const bool no = false;
    if (ssh_options_set(m_ssh, SSH_OPTIONS_HOST, endpoint.host.c_str()) != SSH_OK ||
        ssh_options_set(m_ssh, SSH_OPTIONS_PORT, &port) != SSH_OK ||
        (!user.empty() && ssh_options_set(m_ssh, SSH_OPTIONS_USER, user.c_str()) != SSH_OK) ||
        ssh_options_set(m_ssh, SSH_OPTIONS_TIMEOUT, &timeout) != SSH_OK ||
        ssh_options_set(m_ssh, SSH_OPTIONS_SSH_DIR, sshDir.c_str()) != SSH_OK ||
        ssh_options_set(m_ssh, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str()) != SSH_OK ||
        ssh_options_set(m_ssh, SSH_OPTIONS_PROCESS_CONFIG, &no) != SSH_OK) {
        Fail("неверные параметры соединения SSH");
    }
    // Reset so a firing left from a previous session does not make the new one look lost.
    m_watchdog.Reset();
    if (ssh_connect(m_ssh) != SSH_OK)
        Fail("не удалось соединиться с сервером SSH " + endpoint.host);
    CheckHostKey(endpoint, account.Host.trimmed(), site);
    LogIn(account, site);
    StartSftp();
}

// Nothing of the user's is sent before the key is trusted.
void TSftpRemoteFolder::CheckHostKey(const TFtpEndpoint& endpoint, const QString& host,
                                     const TSiteQuestions& site) {
    ssh_key shown = nullptr;
    if (ssh_get_server_publickey(m_ssh, &shown) != SSH_OK)
        Fail("сервер SSH не показал свой ключ");
    const Key key(shown);
    const TSshHostKey described = DescribeKey(key.get());
    TKnownHostKey known = TKnownHostKey::Unknown;
    std::string before;
    // Changed and other-type keys both count as changed. The old key is looked up under its
    // known_hosts name, bracketed with the port when it is not 22, e.g. "[host]:2222".
    switch (ssh_session_is_known_server(m_ssh)) {
    case SSH_KNOWN_HOSTS_OK:
        known = TKnownHostKey::Known;
        break;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        known = TKnownHostKey::Changed;
        before = KnownHostKey(endpoint.port == 22
                                  ? endpoint.host
                                  : "[" + endpoint.host + "]:" + std::to_string(endpoint.port));
        break;
    // Not found and unknown leave known as Unknown, so TrustHostKey decides on a first-seen key.
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
        break;
    case SSH_KNOWN_HOSTS_ERROR:
        Fail("не удалось прочитать known_hosts");
    }
    try {
        // What it returns decides which protection text Protection reports.
        m_pinned = TrustHostKey(site, host, described, known, before);
    } catch (const TDeclinedError&) {
        // A Нет closes the session before the error goes on.
        Disconnect();
        throw;
    }
}

// Also what keeps a lost or ended session from being used.
TSocketWatchdog::Scope TSftpRemoteFolder::Bounded() {
    if (!m_ssh)
        throw Error("нет соединения с сервером SFTP");
    // A fired watchdog counts as lost even while libssh's socket looks connected.
    if (!ssh_is_connected(m_ssh) || m_watchdog.Fired())
        throw Error("соединение с сервером SFTP потеряно (" + SessionError() + ")");
    return {m_watchdog, ssh_get_fd(m_ssh), m_timeout};
}

// Runs one login attempt under the watchdog. An error with the session gone throws, while a denial
// or partial success returns false so the next method is tried.
bool TSftpRemoteFolder::Accepted(const std::function<int()>& attempt) {
    int result = SSH_AUTH_ERROR;
    {
        const auto bounded = Bounded();
        result = attempt();
    }
    if (result == SSH_AUTH_ERROR && !ssh_is_connected(m_ssh))
        Fail("соединение с сервером SSH потеряно при входе");
    return result == SSH_AUTH_SUCCESS;
}

void TSftpRemoteFolder::LogIn(const TFtpAccount& account, const TSiteQuestions& site) {
    // A server that asks for nothing logs in without any secret offered.
    if (Accepted([this] { return ssh_userauth_none(m_ssh, nullptr); }))
        return;
    // The methods the server still offers decide which of the branches below are tried.
    const int methods = ssh_userauth_list(m_ssh, nullptr);
    QStringList tried;
    if (methods & SSH_AUTH_METHOD_PUBLICKEY) {
        // The agent is tried only when SSH_AUTH_SOCK is set.
        if (!qEnvironmentVariableIsEmpty("SSH_AUTH_SOCK")) {
            tried << QStringLiteral("агент SSH");
            if (Accepted([this] { return ssh_userauth_agent(m_ssh, nullptr); }))
                return;
        }
        // Key files in this fixed order; missing files are neither tried nor named in the error.
        for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
            const QString path = SshDirectory() + u'/' + QLatin1String(name);
            if (!QFile::exists(path))
                continue;
            tried << QStringLiteral("ключ ") + path;
            if (LogInWithKey(path, site))
                return;
        }
    }
    const std::string password = Utf8(account.Password);
    // An empty password is never sent.
    if ((methods & SSH_AUTH_METHOD_PASSWORD) && !password.empty()) {
        tried << QStringLiteral("пароль");
        if (Accepted([&] { return ssh_userauth_password(m_ssh, nullptr, password.c_str()); }))
            return;
    }
    // Servers that check passwords through PAM often ask for them only so.
    if ((methods & SSH_AUTH_METHOD_INTERACTIVE) && !password.empty()) {
        tried << QStringLiteral("пароль по запросу сервера");
        if (Accepted([&] { return AnswerWithPassword(password); }))
            return;
    }
    // The message names each method tried, or says there was nothing to log in with.
    const std::string login =
        "Сервер SSH не принял вход пользователя «" + Utf8(account.Username) + "»";
    const std::string error =
        Utf8(tried.isEmpty() ? QStringLiteral("нечем войти: нет ни агента SSH, ни ключей в ~/.ssh, "
                                              "ни пароля, которые принимает сервер")
                             : QStringLiteral("пробовались: ") + tried.join(QStringLiteral(", ")));
    Disconnect();
    throw Error(login + "; " + error);
}

// The password answers the one hidden prompt the server puts; anything
// else it asks (a one-time code, a visible prompt) is no password login.
int TSftpRemoteFolder::AnswerWithPassword(const std::string& password) {
    bool answered = false;
    // The first call starts the exchange; each round answers at most one prompt and calls again.
    int result = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
    for (int round = 0; result == SSH_AUTH_INFO && round < kInteractiveRounds; ++round) {
        const int prompts = ssh_userauth_kbdint_getnprompts(m_ssh);
        // Rounds without prompts are allowed and count toward kInteractiveRounds.
        if (prompts > 0) {
            char echo = 0;
            ssh_userauth_kbdint_getprompt(m_ssh, 0, &echo);
            // Several prompts, a visible one, or a second prompt after the password was given all
            // end as denied.
            if (prompts > 1 || echo || answered ||
                ssh_userauth_kbdint_setanswer(m_ssh, 0, password.c_str()) != SSH_OK) {
                return SSH_AUTH_DENIED;
            }
            answered = true;
        }
        result = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
    }
    // Still asking after four rounds counts as denied.
    return result == SSH_AUTH_INFO ? SSH_AUTH_DENIED : result;
}

// A key the server would not take is not opened, so its passphrase is
// asked only when it matters; without a .pub file beside it, it is.
bool TSftpRemoteFolder::LogInWithKey(const QString& path, const TSiteQuestions& site) {
    const std::string file = QFile::encodeName(path).toStdString();
    ssh_key loaded = nullptr;
    // With a .pub file beside it, the server is asked first; a refusal returns before the private
    // key is opened or a passphrase asked.
    if (ssh_pki_import_pubkey_file((file + ".pub").c_str(), &loaded) == SSH_OK) {
        const Key publicKey(loaded);
        if (!Accepted([&] { return ssh_userauth_try_publickey(m_ssh, nullptr, publicKey.get()); }))
            return false;
    }
    PassphraseAsk ask{site, path};
    Key privateKey;
    // Up to three tries; the loop ends as soon as a key is loaded.
    for (int attempt = 0; attempt < kPassphraseTries && !privateKey; ++attempt) {
        ask.asked = false;
        loaded = nullptr;
        if (ssh_pki_import_privkey_file(file.c_str(), nullptr, AskPassphrase, &ask, &loaded) ==
            SSH_OK) {
            privateKey.reset(loaded);
        } else if (ask.cancelled) {
            Disconnect();
            throw TDeclinedError("пароль ключа SSH " + Utf8(path) + " не введён",
                                 QString::fromUtf8(kPassphraseDeclinedStatus));
        } else if (!ask.asked) {
            return false; // not a key libssh reads, or no way to ask
        }
        // Any later prompt for this key is put as a repeat after a wrong passphrase.
        ask.again = true;
    }
    // Three wrong passphrases leave privateKey empty, and the key is given up.
    return privateKey &&
           Accepted([&] { return ssh_userauth_publickey(m_ssh, nullptr, privateKey.get()); });
}

void TSftpRemoteFolder::StartSftp() {
    const auto bounded = Bounded();
    // Must follow login, since the channel runs inside the authenticated session.
    m_sftp = sftp_new(m_ssh);
    if (!m_sftp)
        Fail("сервер SSH не открыл канал SFTP");
    if (sftp_init(m_sftp) != SSH_OK)
        Fail("сервер SSH не начал сеанс SFTP");
    // Until Open, paths stay relative to the login directory.
    m_directory.clear();
}

QString TSftpRemoteFolder::Protection() const {
    return m_pinned ? QStringLiteral("SSH, ключ сервера закреплён для этого сайта")
                    : QStringLiteral("SSH, ключ сервера из known_hosts");
}

void TSftpRemoteFolder::Open(const std::string& dir) {
    // An empty dir means the login directory, checked as ".".
    const std::string path = dir.empty() ? std::string(".") : dir;
    const auto bounded = Bounded();
    const Attributes attributes(sftp_stat(m_sftp, path.c_str()));
    if (!attributes)
        throw Error("не удалось открыть директорию на сервере: " + SftpFailure(path));
    // A path that exists but is not a folder is refused before it is stored.
    if (EntryType(*attributes) != TRemoteEntry::Type::Folder)
        throw Error("«" + dir + "» на сервере — не директория");
    m_directory = dir;
    // Trailing slashes go but a lone "/" stays: "site//" becomes "site".
    while (m_directory.size() > 1 && m_directory.ends_with('/'))
        m_directory.pop_back();
}

// With no directory, names stay relative; with "/", "a" becomes "/a"; with "site", it becomes
// "site/a".
std::string TSftpRemoteFolder::Path(const std::string& name) const {
    if (m_directory.empty())
        return name;
    return m_directory.ends_with('/') ? m_directory + name : m_directory + '/' + name;
}

std::vector<TRemoteEntry> TSftpRemoteFolder::List() {
    const std::string path = m_directory.empty() ? std::string(".") : m_directory;
    const auto bounded = Bounded();
    const Dir dir(sftp_opendir(m_sftp, path.c_str()));
    if (!dir)
        FailSftp(path);
    std::vector<TRemoteEntry> entries;
    // Reads until sftp_readdir gives null; each entry's attributes are freed at the end of its
    // turn.
    while (const Attributes attributes{sftp_readdir(m_sftp, dir.get())}) {
        const std::string name = attributes->name ? attributes->name : "";
        if (name != "." && name != "..")
            entries.push_back({name, EntryType(*attributes)});
    }
    // A null before end of directory is a failure, so a partial listing is never returned.
    if (!sftp_dir_eof(dir.get()))
        FailSftp(path);
    return entries;
}

void TSftpRemoteFolder::Store(int descriptor, const std::string& name) {
    const std::string path = Path(name);
    const auto bounded = Bounded();
    // The remote file is created or truncated, with mode 0644.
    File file(sftp_open(m_sftp, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (!file)
        FailSftp(path);
    const std::size_t chunk =
        sftp_extension_supported(m_sftp, "limits@openssh.com", "1") ? kLargeWrite : kSmallWrite;
    std::vector<char> buffer(chunk);
    off_t offset = 0;
    for (;;) {
        // pread reads at an explicit offset, so the file goes from its first byte whatever the
        // descriptor's own position.
        const ssize_t read = pread(descriptor, buffer.data(), buffer.size(), offset);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            throw Error(std::string("не удалось прочитать файл: ") + std::strerror(errno));
        if (read == 0)
            break;
        // The limit is for each answer, not for the whole file.
        m_watchdog.Arm(ssh_get_fd(m_ssh), m_timeout);
        // A short write fails the whole store.
        if (sftp_write(file.get(), buffer.data(), std::size_t(read)) != read)
            FailSftp(path);
        offset += read;
    }
    // The server may report a failed write only when the file is closed.
    if (sftp_close(file.release()) != SSH_NO_ERROR)
        FailSftp(path);
}

// Without posix-rename the target goes first: the protocol's own rename
// refuses an existing one.
void TSftpRemoteFolder::Rename(const std::string& from, const std::string& to) {
    const std::string source = Path(from);
    const std::string target = Path(to);
    const auto bounded = Bounded();
    if (sftp_extension_supported(m_sftp, "posix-rename@openssh.com", "1")) {
        // The time limit in seconds becomes milliseconds for the channel reads.
        const std::optional<std::uint32_t> status =
            PosixRename(m_sftp, source, target, int(m_timeout.count()) * 1000);
        if (!status) {
            // A channel still open without a reply means the server was silent for the time limit;
            // otherwise libssh's session error is given.
            const bool silent = ssh_is_connected(m_ssh) && !ssh_channel_is_eof(m_sftp->channel);
            const std::string reason = silent ? Silence() : SessionError();
            // The session is closed, so no later request runs on a channel whose reply went
            // unread.
            Disconnect();
            throw Error("соединение с сервером SFTP потеряно (" + reason + ")");
        }
        // A refusal keeps the session; its status code becomes the message.
        if (*status != SSH_FX_OK)
            throw Error(SftpReason(int(*status)) + ": " + source);
        return;
    }
    // Exists uses lstat, so a symbolic link at the target is itself removed.
    if (Exists(target) && sftp_unlink(m_sftp, target.c_str()) != SSH_NO_ERROR)
        FailSftp(target);
    if (sftp_rename(m_sftp, source.c_str(), target.c_str()) != SSH_NO_ERROR)
        FailSftp(source);
}

void TSftpRemoteFolder::Delete(const std::string& name) {
    const std::string path = Path(name);
    const auto bounded = Bounded();
    if (sftp_unlink(m_sftp, path.c_str()) != SSH_NO_ERROR)
        FailSftp(path);
}

bool TSftpRemoteFolder::IsFolder(const std::string& name) {
    // A lost session answers false without asking.
    if (!Connected())
        return false;
    const std::string path = Path(name);
    const auto bounded = Bounded();
    const Attributes attributes(sftp_stat(m_sftp, path.c_str()));
    // A failed stat on a live session means not a folder; only a lost session throws.
    if (!attributes && !Connected())
        FailSftp(path);
    return attributes && EntryType(*attributes) == TRemoteEntry::Type::Folder;
}

bool TSftpRemoteFolder::Exists(const std::string& path) {
    const Attributes attributes(sftp_lstat(m_sftp, path.c_str()));
    // No such file or path means false; any other error, or a lost session, throws.
    if (!attributes && (!Connected() || (sftp_get_error(m_sftp) != SSH_FX_NO_SUCH_FILE &&
                                         sftp_get_error(m_sftp) != SSH_FX_NO_SUCH_PATH)))
        FailSftp(path);
    return bool(attributes);
}

bool TSftpRemoteFolder::Connected() const {
    // A fired watchdog counts as disconnected even while libssh's socket looks open.
    return m_sftp && !m_watchdog.Fired() && ssh_is_connected(m_ssh) != 0;
}

// Bounded too: the goodbye goes to a server that may no longer answer.
void TSftpRemoteFolder::Disconnect() {
    std::optional<TSocketWatchdog::Scope> bounded;
    // Only a session still connected gets the bound.
    if (m_ssh && ssh_is_connected(m_ssh))
        bounded.emplace(m_watchdog, ssh_get_fd(m_ssh), m_timeout);
    // The SFTP session is freed before the SSH session it runs on; cleared pointers make a second
    // call do nothing.
    if (m_sftp) {
        sftp_free(m_sftp);
        m_sftp = nullptr;
    }
    if (m_ssh) {
        ssh_disconnect(m_ssh);
        ssh_free(m_ssh);
        m_ssh = nullptr;
    }
}

std::string TSftpRemoteFolder::Silence() const {
    return "сервер не ответил за " + std::to_string(m_timeout.count()) + " с";
}

std::string TSftpRemoteFolder::SessionError() const {
    // A watchdog timeout is reported as silence instead of libssh's text.
    if (m_watchdog.Fired())
        return Silence();
    return m_ssh ? ssh_get_error(m_ssh) : "";
}

// The reason is taken before Disconnect frees the session that holds it.
void TSftpRemoteFolder::Fail(const std::string& what) {
    const std::string reason = SessionError();
    Disconnect();
    throw Error(reason.empty() ? what : what + ": " + reason);
}

std::string TSftpRemoteFolder::SftpFailure(const std::string& path) const {
    // On a lost session the SFTP status is not read; the session's reason is given instead.
    if (!Connected()) {
        const std::string reason = SessionError();
        return "соединение с сервером SFTP потеряно" + (reason.empty() ? "" : " (" + reason + ")");
    }
    return SftpReason(sftp_get_error(m_sftp)) + ": " + path;
}

void TSftpRemoteFolder::FailSftp(const std::string& path) {
    throw Error(SftpFailure(path));
}

} // namespace quillery
