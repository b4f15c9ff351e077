/*
 * Turns an exception into report text: an FtpError becomes its code followed by each text line
 * after a space, and any other exception gives its what().
 */
#include "publish/error_reason.h"

#include "publish/ftp_error.h"

namespace quillery {

QString ErrorReason(const std::exception& error) {
    if (const auto* reply = dynamic_cast<const FtpError*>(&error)) {
        QString text = QString::number(reply->Code());
        for (const std::string& line : reply->Text())
            text += u' ' + QString::fromStdString(line);
        return text;
    }
    return QString::fromUtf8(error.what());
}

} // namespace quillery
