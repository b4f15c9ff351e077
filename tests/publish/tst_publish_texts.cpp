// What the user reads of publishing: the server address with its port, the
// status texts with the moment of the run, and the report of the last run.
#include "publish/ftp_host.h"
#include "publish/publish_report.h"
#include "store/error.h"

#include <QTest>

using namespace quillery;

// Checks parsing of the server address for FTP and SFTP, the moment and status texts in several
// locales, and the layout of the full report.
class TestPublishTexts : public QObject {
    Q_OBJECT

private slots:
    void hostAndPort_data() {
        QTest::addColumn<QString>("text");
        // "ftps:" in front when implicit TLS is selected.
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0: refused
        QTest::addRow("name") << "ftp.example.com"
                              << "ftp.example.com" << 21;
        QTest::addRow("name and port") << "ftp.example.com:2121"
                                       << "ftp.example.com" << 2121;
        QTest::addRow("blanks around") << "  ftp.example.com:21 "
                                       << "ftp.example.com" << 21;
        QTest::addRow("address") << "192.0.2.7"
                                 << "192.0.2.7" << 21;
        QTest::addRow("v6 in brackets with port") << "[::1]:2121"
                                                  << "::1" << 2121;
        // Brackets are stripped from an IPv6 address, and an unbracketed one is read whole as the
        // host with port 21.
        QTest::addRow("v6 in brackets") << "[2001:db8::7]"
                                        << "2001:db8::7" << 21;
        QTest::addRow("bare v6") << "2001:db8::7"
                                 << "2001:db8::7" << 21;
        // An empty port, 0, 65536 or a port with letters must be refused rather than fall back to
        // the default.
        QTest::addRow("empty port") << "ftp.example.com:"
                                    << "" << 0;
        QTest::addRow("port 0") << "ftp.example.com:0"
                                << "" << 0;
        QTest::addRow("port too large") << "ftp.example.com:65536"
                                        << "" << 0;
        QTest::addRow("port with letters") << "ftp.example.com:21a"
                                           << "" << 0;
        QTest::addRow("v6 port with letters") << "[::1]:ftp"
                                              << "" << 0;
        QTest::addRow("ftps: implicit TLS on 990") << "ftps://ftp.example.com"
                                                   << "ftps:ftp.example.com" << 990;
        QTest::addRow("ftps with port") << " FTPS://ftp.example.com:2990"
                                        << "ftps:ftp.example.com" << 2990;
        // The expected text is the "ftps:" prefix followed by the host ::1.
        QTest::addRow("ftps v6") << "ftps://[::1]"
                                 << "ftps:::1" << 990;
        QTest::addRow("ftp: explicit TLS") << "ftp://ftp.example.com:2121"
                                           << "ftp.example.com" << 2121;
        QTest::addRow("ftps with a bad port") << "ftps://ftp.example.com:0"
                                              << "" << 0;
    }

    void hostAndPort() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        if (port == 0) {
            // A refused text must throw Error; the row ends here, since no endpoint exists to
            // compare.
            QVERIFY_THROWS_EXCEPTION(Error, ParseFtpHost(text.toStdString()));
            return;
        }
        const TFtpEndpoint endpoint = ParseFtpHost(text.toStdString());
        // The prefix is built from implicitTls, so "ftps:ftp.example.com" checks the flag and the
        // host in one comparison.
        QCOMPARE(QString::fromUtf8(endpoint.implicitTls ? "ftps:" : "") +
                     QString::fromStdString(endpoint.host),
                 host);
        QCOMPARE(int(endpoint.port), port);
    }

    void sftpHost_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sftp");
        QTest::addColumn<QString>("host");
        // As above, 0 marks a text that must be refused; SFTP defaults to port 22.
        QTest::addColumn<int>("port"); // 0: refused
        QTest::addRow("name") << "sftp://example.com" << true << "example.com" << 22;
        QTest::addRow("any case, blanks, port")
            << " SFTP://example.com:2222 " << true << "example.com" << 2222;
        QTest::addRow("v6 with port") << "sftp://[::1]:2222" << true << "::1" << 2222;
        QTest::addRow("v6 in brackets") << "sftp://[2001:db8::7]" << true << "2001:db8::7" << 22;
        QTest::addRow("bad port") << "sftp://example.com:0" << true << "" << 0;
        QTest::addRow("FTP host") << "ftp://example.com" << false << "" << 0;
        QTest::addRow("plain name") << "example.com" << false << "" << 0;
    }

    void sftpHost() {
        QFETCH(QString, text);
        QFETCH(bool, sftp);
        QFETCH(QString, host);
        QFETCH(int, port);
        QCOMPARE(IsSftpHost(text.toStdString()), sftp);
        if (!sftp)
            return;
        // A text recognised as SFTP may still carry a bad port, and then ParseSftpHost must throw.
        if (port == 0) {
            QVERIFY_THROWS_EXCEPTION(Error, ParseSftpHost(text.toStdString()));
            return;
        }
        const TFtpEndpoint endpoint = ParseSftpHost(text.toStdString());
        QCOMPARE(QString::fromStdString(endpoint.host), host);
        QCOMPARE(int(endpoint.port), port);
    }

    // The short date, then the time with seconds and no time zone.
    void moment_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        // Every row uses the same day, so only the time and the locale change the text.
        const auto at = [](int h, int m, int s) {
            return QDateTime(QDate(2026, 12, 10), QTime(h, m, s));
        };
        QTest::addRow("afternoon") << "ru_RU" << at(14, 3, 5) << "10.12.2026 14:03:05";
        // Exactly midnight shows the date alone; one second later the time appears again.
        QTest::addRow("midnight: the date alone") << "ru_RU" << at(0, 0, 0) << "10.12.2026";
        QTest::addRow("a second after midnight") << "ru_RU" << at(0, 0, 1) << "10.12.2026 00:00:01";
        // The English row gets a two-digit year and a 12-hour clock with PM; the German one a
        // two-digit year and a 24-hour clock.
        QTest::addRow("English desktop") << "en_US" << at(14, 3, 5) << "12/10/26 2:03:05 PM";
        QTest::addRow("German desktop") << "de_DE" << at(9, 3, 5) << "10.12.26 09:03:05";
    }

    void moment() {
        QFETCH(QString, locale);
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        // The locale is built from its name, so each row checks the format of that desktop locale.
        QCOMPARE(FormatSyncMoment(moment, QLocale(locale)), text);
    }

    void status_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>(
            "text"); // followed by the moment where the run reached the server
        using O = TPublishOutcome;
        // Completed and Stopped show the number of failures only when it is above zero; a lost
        // connection is described as interrupted.
        QTest::addRow("completed") << int(O::Completed) << 0 << "Синхронизация проведена ";
        QTest::addRow("completed with failures")
            << int(O::Completed) << 3 << "Синхронизация проведена с ошибками (3) ";
        QTest::addRow("stopped") << int(O::Stopped) << 0 << "Синхронизация остановлена ";
        QTest::addRow("stopped with failures")
            << int(O::Stopped) << 1 << "Синхронизация остановлена с ошибками (1) ";
        QTest::addRow("connection lost")
            << int(O::ConnectionLost) << 2 << "Синхронизация прервана с ошибками (2) ";
        // Connection and directory failures give fixed texts that carry no failure count.
        QTest::addRow("connecting failed")
            << int(O::ConnectFailed) << 0
            << "Ошибка соединения. Проверьте логин, пароль и имя сервера FTP.";
        QTest::addRow("directory refused")
            << int(O::DirectoryFailed) << 0
            << "Ошибка соединения. Проверьте правильность указания директории на сервере FTP.";
    }

    void status() {
        QFETCH(int, outcome);
        QFETCH(int, failures);
        QFETCH(QString, text);
        TPublishReport report;
        report.outcome = TPublishOutcome(outcome);
        report.finished = QDateTime(QDate(2026, 12, 10), QTime(9, 30, 0));
        // The report carries the given number of Failed entries plus one Uploaded index, so
        // Failures() equals the row's count.
        for (int i = 0; i < failures; ++i)
            report.entries.push_back({TPublishEntry::Kind::Failed, QStringLiteral("f"), {}});
        report.entries.push_back({TPublishEntry::Kind::Uploaded, QStringLiteral("index"), {}});
        const QLocale locale(QLocale::Russian, QLocale::Russia);
        // The moment is appended only when ReachedServer() is true, so the expected text follows
        // the report's own rule for which outcomes reached the server.
        const QString expected =
            report.ReachedServer() ? text + FormatSyncMoment(report.finished, locale) : text;
        QCOMPARE(PublishStatusText(report, locale), expected);
    }

    void reportPutsFailuresFirst() {
        TPublishReport report;
        report.host = QStringLiteral("ftp.example.com");
        report.dir = QStringLiteral("www");
        report.finished = QDateTime(QDate(2026, 12, 10), QTime(9, 30, 0));
        // One entry of each of four kinds, with the failure placed third, so the test shows that
        // failures move to the front.
        report.entries = {
            {TPublishEntry::Kind::Uploaded, QStringLiteral("index"), {}},
            {TPublishEntry::Kind::Deleted, QStringLiteral("old.htm"), {}},
            {TPublishEntry::Kind::Failed, QStringLiteral("photo.jpg"),
             QStringLiteral("отправка: 553 Could not create file.")},
            {TPublishEntry::Kind::KeptFolder, QStringLiteral("cgi-bin"), {}},
        };
        const QString text = PublishReportText(report, QLocale(QLocale::Russian, QLocale::Russia));
        const QStringList lines = text.split(u'\n');
        // The first line is the status with one failure, and the second names the host.
        QVERIFY(lines[0].startsWith(QStringLiteral("Синхронизация проведена с ошибками (1) ")));
        QVERIFY(lines[1].contains(QStringLiteral("ftp.example.com")));
        const qsizetype failed = text.indexOf(QStringLiteral("photo.jpg — отправка: 553"));
        QVERIFY(failed > 0);
        // The failed photo.jpg, with its reason after a dash, must come before the indented index
        // line of uploaded files.
        QVERIFY(failed < text.indexOf(QStringLiteral("    index")));
        // Each group has a heading with its count, followed by its names indented four spaces.
        QVERIFY(text.contains(QStringLiteral("Удалены на сервере (1):\n    old.htm")));
        QVERIFY(text.contains(QStringLiteral("(папки) (1):\n    cgi-bin")));
    }
};

QTEST_GUILESS_MAIN(TestPublishTexts)
#include "tst_publish_texts.moc"
