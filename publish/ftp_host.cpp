/*
 * Turns the Host text of an account into a server name, a control port and an implicit-TLS flag,
 * for FTP or for SFTP. Each public function trims blanks, drops its scheme in any letter case and
 * hands the rest to ParseAddress with that protocol's default port. ParseAddress finds a port only
 * after a closing bracket or after a single colon, and ParsePort checks any port that is written
 * out.
 */
#include "publish/ftp_host.h"

#include "publish/ftp_text.h"
#include "store/ascii.h"
#include "store/error.h"

#include <charconv>

namespace quillery {
namespace {

constexpr std::string_view kSftpScheme = "sftp://";

// Only a whole decimal number from 1 to 65535 passes. For example, "2121" gives 2121; "21x" fails
// the end check; "0" and "70000" fail the range check; "-1" and "" fail too.
std::uint16_t ParsePort(std::string_view text, std::string_view protocol) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > 65535) {
        throw Error("Неверный номер порта сервера " + std::string(protocol) + ": «" +
                    std::string(text) + "»");
    }
    return static_cast<std::uint16_t>(value);
}

TFtpEndpoint ParseAddress(std::string_view text, std::uint16_t defaultPort,
                          std::string_view protocol) {
    // "[::1]" gives host "::1" with the default port, and "[::1]:2121" gives port 2121.
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close != std::string_view::npos) {
            const std::string_view rest = text.substr(close + 1);
            if (rest.empty()) {
                return {std::string(text.substr(1, close - 1)), defaultPort};
            }
            if (rest.starts_with(':')) {
                return {std::string(text.substr(1, close - 1)),
                        ParsePort(rest.substr(1), protocol)};
            }
        }
        // With no closing bracket, or anything but ":port" after it, the whole text, brackets
        // included, is kept as the host.
        return {std::string(text), defaultPort};
    }
    const std::size_t colon = text.find(':');
    // With no colon, or with a second colon as in a bare IPv6 "fe80::1", there is no port to split
    // off. "name:2121" splits at its one colon; "name:" throws because its port text is empty.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
        return {std::string(text), defaultPort};
    }
    return {std::string(text.substr(0, colon)), ParsePort(text.substr(colon + 1), protocol)};
}

// Drops scheme from the front of text when it is there, in any letter case.
bool DropScheme(std::string_view& text, std::string_view scheme) {
    if (text.size() < scheme.size() || !AsciiEqualNoCase(text.substr(0, scheme.size()), scheme)) {
        return false;
    }
    text.remove_prefix(scheme.size());
    return true;
}

} // namespace

TFtpEndpoint ParseFtpHost(std::string_view text) {
    text = Trimmed(text);
    if (DropScheme(text, "ftps://")) {
        // An explicit port still wins over 990, and implicitTls is set either way.
        TFtpEndpoint endpoint = ParseAddress(text, 990, "FTP");
        endpoint.implicitTls = true;
        return endpoint;
    }
    DropScheme(text, "ftp://");
    return ParseAddress(text, 21, "FTP");
}

bool IsSftpHost(std::string_view text) {
    text = Trimmed(text);
    return DropScheme(text, kSftpScheme);
}

TFtpEndpoint ParseSftpHost(std::string_view text) {
    text = Trimmed(text);
    // Text without the scheme is still parsed as an SFTP address with port 22.
    DropScheme(text, kSftpScheme);
    return ParseAddress(text, 22, "SFTP");
}

} // namespace quillery
