// Publishing through the real main window: the FTP action, the account typed
// into the dialog, runs against real servers started on 127.0.0.1, and what
// the site folder, the server folder, the status and the report hold after.
#include "editor/engine.h"
#include "publish/publish_report.h"
#include "publish/publish_run.h"
#include "publish/publisher.h"
#include "publish/site_trust.h"
#include "publish/ssh_trust.h"
#include "shell/contents_commands.h"
#include "shell/ftp_dlg.h"
#include "shell/note_panel.h"
#include "shell/publish_command.h"
#include "shell/publish_report_dlg.h"
#include "store/ascii.h"
#include "store/settings_store.h"
#include "store/site_folder.h"
#include "tests/publish/local_ftp_server.h"
#include "tests/publish/local_ssh_server.h"
#include "tests/publish/test_certificate.h"
#include "tests/shell/shell_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <optional>
#include <sys/stat.h>

// Registering both kinds as metatypes lets the _data functions put them in QTest columns and lets
// QFETCH read them back in each row.
Q_DECLARE_METATYPE(FtpServerKind)
Q_DECLARE_METATYPE(TestServerKind)

namespace quillery {
namespace {

// File names of the two documents. The index written by WriteSmallSite points to these names, and
// the tests expect them back verbatim in upload lists such as {kA, "index"}.
const QString kA = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000a.htm");
const QString kB = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000b.htm");
// Start of the completion status. The trailing space matters: IsCompletionBetween appends the
// formatted moment straight after it, and the startsWith checks depend on the same prefix.
const QString kDone = QStringLiteral("Синхронизация проведена ");

using Account = TFtpAccount;

// Brace order follows TFtpAccount: Host, Username, Password, Dir. Connections is not listed, so it
// keeps whatever the type gives an unlisted member.
Account AccountOf(const TestServer& server) {
    return {server.HostAndPort(), server.UserName(), server.Password(), server.RemoteDirectory()};
}

// The Cyrillic literals in this file are UTF-8 bytes, so they are converted explicitly instead of
// being passed where a const char* might be read another way.
QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Every file of a folder (hidden ones too) with its bytes.
QMap<QString, QByteArray> FilesOf(const QString& folder) {
    // Only the top level is read, because QDir::Files leaves out folders such as cgi-bin or
    // drafts. QDir::Hidden makes a dot-file like ".~quillery-a1b2c3" show up if it ever reaches
    // the server.
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        files.insert(name, SiteFixture::ReadFile(dir.filePath(name)));
    return files;
}

// The site folder as the server should hold it: every file under its name
// with A to Z lower-cased.
QMap<QString, QByteArray> AsPublished(const QString& siteFolder) {
    // AsciiLower changes A–Z only, so "Notes.TXT" becomes "notes.txt" and Cyrillic stays as it is.
    // Two site names that differ only in ASCII case collapse into one key, and the later one in
    // QMap's sorted order wins.
    QMap<QString, QByteArray> files;
    const QMap<QString, QByteArray> site = FilesOf(siteFolder);
    for (auto it = site.begin(); it != site.end(); ++it)
        files.insert(AsciiLower(it.key()), it.value());
    return files;
}

// The verb must be followed by a space. "DELE stale.htm" matches DELE, "STORX" does not match
// STOR, and a bare "QUIT" never matches any verb.
QStringList Only(const QStringList& commands, const QString& verb) {
    QStringList matching;
    for (const QString& command : commands)
        if (command.startsWith(verb + u' '))
            matching << command;
    return matching;
}

// The final name of an upload: a temporary name's part after its prefix.
QString FinalName(const QString& name) {
    // section(u'-', 2) keeps everything from the third dash-separated field on. A final name with
    // dashes of its own, such as "0-big.bin", therefore comes through whole. Names that are not
    // temporary are returned unchanged.
    return IsTemporaryRemoteName(name.toStdString()) ? name.section(u'-', 2) : name;
}

// A home of its own for SFTP (keys, known hosts), none of the user's, and
// no agent of the user's, while it lives.
class ThrowawayHome final {
public:
    // HOME is saved before it is overwritten, and m_folder already exists here because it is
    // declared first. The SSH client then finds keys and known hosts only in the throwaway folder.
    // Unsetting SSH_AUTH_SOCK keeps any running agent from offering the user's keys.
    ThrowawayHome() : m_home(qgetenv("HOME")) {
        qputenv("HOME", QFile::encodeName(m_folder.path()));
        qunsetenv("SSH_AUTH_SOCK");
    }
    // The destructor body runs before the members are destroyed, so HOME points back to the real
    // home before the temporary folder is removed.
    ~ThrowawayHome() { qputenv("HOME", m_home); }
    // A copy would put HOME back a second time and would share a folder it does not own, so
    // copying and moving are disabled.
    Q_DISABLE_COPY_MOVE(ThrowawayHome)
    QString KeyPath() const { return m_folder.filePath(QStringLiteral(".ssh/id_ed25519")); }

private:
    // QTemporaryDir removes the folder and its contents when the object is destroyed, which also
    // discards the keys made in it.
    QTemporaryDir m_folder;
    // The value HOME had before the constructor replaced it.
    QByteArray m_home;
};

// The names that reached the server, in order: renamed from a temporary
// name, or stored under their own.
QStringList Arrivals(const TestServer& server) {
    // Only "put " events count. section(u' ', 1) takes the single field after the first space, so
    // a name containing a space would be cut at it; the site names used here have none.
    QStringList names;
    for (const QString& event : server.Events())
        if (event.startsWith(QStringLiteral("put ")))
            names << event.section(u' ', 1);
    return names;
}

// The completion text for some second between from and to.
bool IsCompletionBetween(const QString& status, const QDateTime& from, const QDateTime& to) {
    // The status shows whole seconds, and the clock is read before and after the run. The loop
    // therefore tries every second from one before `from` to one after `to`, using the system
    // locale. Example: from 12:00:00.7 to 12:00:03.2 tries 11:59:59.7 through 12:00:03.7, five
    // moments, stopping before 12:00:04.7, which is past 12:00:04.2.
    for (QDateTime t = from.addSecs(-1); t <= to.addSecs(1); t = t.addSecs(1))
        if (status == kDone + FormatSyncMoment(t, QLocale::system()))
            return true;
    return false;
}

// Reads the file's attribute word and tests it for the published mark.
bool IsPublished(const QString& path) {
    return IsPublishedWord(FileAttributes(path));
}

// The sync entry in the site key. Tests expect it to equal the status panel text after a run, and
// to be empty when no run has ended.
QString SyncEntry(const SiteFixture& site) {
    const TIniView key(SiteKeyPath(site.SitePath()));
    return key.ReadText(QLatin1String(kSectionStatus), QLatin1String(kEntrySync));
}

// A site of two documents, a picture and a file whose name has capitals.
void WriteSmallSite(SiteFixture& site) {
    // A flat index of two top-level entries, each a title mapped to a document file.
    site.WriteFlatIndex({{QStringLiteral("Главная"), kA}, {QStringLiteral("Вторая"), kB}});
    SiteFixture::WriteFile(site.SiteFile(kA),
                           SiteFixture::Document(QStringLiteral("<P>Главная страница</P>")));
    SiteFixture::WriteFile(site.SiteFile(kB),
                           SiteFixture::Document(QStringLiteral("<P>Вторая страница</P>")));
    // A generated 40×30 picture, plus a text file with CRLF endings. The exact byte comparisons
    // made later would catch any transfer that rewrote line endings.
    SiteFixture::WriteFile(site.SiteFile(QStringLiteral("apple.jpg")), SiteFixture::Jpeg(40, 30));
    SiteFixture::WriteFile(site.SiteFile(QStringLiteral("Notes.TXT")), "notes\r\n");
}

// Calls act once widget is shown. Polls without blocking: the command
// waits for the engine before it shows its dialog.
void WhenShown(QWidget* widget, std::function<void()> act) {
    // The timer is a child of the widget, and the connection uses the widget as context, so
    // neither outlives it. The timer is stopped and handed to deleteLater before act runs. This
    // makes act run once even if it spins its own event loop, and avoids deleting the timer inside
    // its own timeout.
    auto* poll = new QTimer(widget);
    QObject::connect(poll, &QTimer::timeout, widget, [poll, widget, act = std::move(act)] {
        if (!widget->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start(10);
}

// Answers the publishing dialog as a user would once it is up: types the
// fields given (nullopt leaves the stored text) and presses Enter, or Esc.
void AnswerDialog(TMainForm& form, std::optional<Account> account, bool confirm) {
    // This must be called before the action is triggered: the dialog comes up inside trigger, and
    // only this poll can answer it there.
    TFTPDlg* dialog = form.FTPDlg();
    WhenShown(dialog, [dialog, account, confirm] {
        if (account) {
            // Fields are listed in tab order. Select-all plus Delete empties the stored text
            // first, so the typed text replaces it instead of being added to it.
            const std::pair<QLineEdit*, QString> fields[] = {
                {dialog->Host(), account->Host},
                {dialog->Username(), account->Username},
                {dialog->Password(), account->Password},
                {dialog->Dir(), account->Dir}};
            for (const auto& [edit, text] : fields) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                // Typed as a keyboard layout would, Cyrillic letters too.
                for (const QChar c : text)
                    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c),
                                        Qt::NoModifier);
            }
            // Select-all on the spin box makes the typed digits replace its value; for example,
            // Connections = 2 turns the shown 4 into 2.
            QSpinBox* connections = dialog->Connections();
            connections->setFocus();
            connections->selectAll();
            QTest::keyClicks(connections, QString::number(account->Connections));
        }
        // The dialog may have no focus widget yet, so it falls back to the dialog itself. Return
        // triggers the default OK button, and Esc cancels.
        QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClick(focus, confirm ? Qt::Key_Return : Qt::Key_Escape);
    });
}

// Runs the FTP command to its end.
void Publish(TMainForm& form, std::optional<Account> account = std::nullopt) {
    // The answer is scheduled first because trigger shows the dialog. The run then continues on
    // its own, so the event loop is kept turning for up to 120000 ms (two minutes). qFatal ends
    // the whole test binary rather than letting later tests run against a busy form.
    AnswerDialog(form, std::move(account), true);
    form.ActionListEdit().FTP->trigger();
    if (!QTest::qWaitFor([&form] { return !form.PublishCommand().IsRunning(); }, 120000))
        qFatal("the publishing run never ended");
}

// The tool button the toolbar made for the FTP action. qobject_cast gives null if that widget is
// not a button.
QAbstractButton* FtpButton(TMainForm& form) {
    return qobject_cast<QAbstractButton*>(
        form.ToolBarTree()->widgetForAction(form.ActionListEdit().FTP));
}

// A server that takes uploads at 256 KB a second.
FtpFaults SlowUploads() {
    // 256 × 1024 = 262144 bytes a second, so each 1 MB file written by WriteBigFirstFiles takes
    // four seconds to go up.
    FtpFaults faults;
    faults.throttle = 256 * 1024;
    return faults;
}

// Changed 1 MB files "0-big.bin", "1-big.bin", …, sent before the rest, one
// more than the run's connections: each upload takes seconds.
QByteArray WriteBigFirstFiles(SiteFixture& site) {
    // Every file holds 1048576 bytes of 'b'. The loop runs 0..kDefaultConnections inclusive: with
    // 4 connections that is five files, "0-big.bin" to "4-big.bin". SetChanged ensures each one is
    // due for sending. The returned bytes let the caller compare server copies.
    const QByteArray big(1024 * 1024, 'b');
    for (int i = 0; i <= kDefaultConnections; ++i) {
        const QString name = site.SiteFile(QStringLiteral("%1-big.bin").arg(i));
        SiteFixture::WriteFile(name, big);
        SetChanged(name);
    }
    return big;
}

// Publishes and returns once the big file is on its way.
void StartSlowRun(TMainForm& form, const LocalFtpServer& server) {
    // Unlike Publish, this does not wait for the end. The dialog is answered inside trigger, so
    // the run must already be going when trigger returns. The function then waits up to 30 s for a
    // STOR whose final name is "0-big.bin".
    AnswerDialog(form, AccountOf(server), true);
    form.ActionListEdit().FTP->trigger();
    if (!form.PublishCommand().IsRunning())
        qFatal("the run did not start");
    // STOR may name a temporary file, so each name goes through FinalName before the comparison.
    const auto bigUnderWay = [&] {
        const QStringList stores = Only(server.ReceivedCommands(), QStringLiteral("STOR"));
        return std::any_of(stores.begin(), stores.end(), [](const QString& command) {
            return FinalName(command.section(u' ', 1)) == QStringLiteral("0-big.bin");
        });
    };
    if (!QTest::qWaitFor(bigUnderWay, 30000))
        qFatal("the big file was never sent");
}

// Reads the report in its window, opened by a double click on panel 1, and
// closes the window with Esc.
QString ReportShownByDoubleClick(TMainForm& form) {
    // The text is captured by reference and returned right after the double click. It is filled
    // only if the window came up and was closed within that click; otherwise an empty string is
    // returned.
    QString shown;
    TPublishReportDlg* dialog = form.PublishReportDlg();
    WhenShown(dialog, [dialog, &shown] {
        shown = dialog->Text()->toPlainText();
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
    });
    QTest::mouseDClick(form.StatusPanel(), Qt::LeftButton);
    return shown;
}

} // namespace

// QTest runs each private slot as a test function. A slot ending in _data supplies the rows for
// the slot of the same name without the suffix.
class TestPublishing final : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before every test function, so the state this resets starts fresh in each
    // test rather than carrying over from the one before.
    void init() { testing::ResetAttributeRefusalState(); }

    void accountDialog();
    void connectionsAreTheSitesSetting();
    void firstRunSendsTheSiteThenOnlyWhatChanged_data();
    void firstRunSendsTheSiteThenOnlyWhatChanged();
    void cancelSendsNothingAndKeepsWhatWasTyped();
    void connectionErrors_data();
    void connectionErrors();
    void remoteCleanupAndCaseRules();
    void deletionQuestionInTheWindow();
    void refusedUploadIsReportedAndSentAgain();
    void refusedListingSendsEverything();
    void namesThatCannotBeSentFailAlone();
    void serverThatStopsAnswering();
    void stopEndsAfterTheFilesUnderWayAndHoldsOff();
    void closingDuringARunStopsItThenSaves();
    void progressTextStartsAtTheBarInEveryRun();
    void unknownCertificateIsAskedOnceThenPinned_data();
    void unknownCertificateIsAskedOnceThenPinned();
    void changedCertificateStopsBeforeTheLogin();
    void clearTextIsAskedOncePerSite();
    void unknownHostKeyIsAskedThenPinned();
    void keyPassphraseIsAskedOnceARun();
};

namespace {

// What the dialog shows once it is up; Tab walks the fields in order.
void CheckAccountDialog(TMainForm& form) {
    // Runs while the dialog is up, inside WhenShown. Equal minimum and maximum sizes mean the
    // window cannot be resized. The FTP button must stay pressed while the dialog is open.
    TFTPDlg* dialog = form.FTPDlg();
    QCOMPARE(dialog->windowTitle(), Utf8("Синхронизация"));
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(FtpButton(form)->isDown());
    // Each edit is paired with the text of its buddy label. The loop checks that focus has reached
    // the edit, that the label sits wholly to its left, and then tabs on to the next one.
    const std::pair<QLineEdit*, const char*> fields[] = {{dialog->Host(), "Адрес ftp сервера:"},
                                                         {dialog->Username(), "Логин:"},
                                                         {dialog->Password(), "Пароль:"},
                                                         {dialog->Dir(), "Директория на сервере:"}};
    for (const auto& [edit, label] : fields) {
        QCOMPARE(dialog->focusWidget(), edit);
        const auto labels = dialog->findChildren<QLabel*>();
        const auto it = std::find_if(labels.begin(), labels.end(),
                                     [&](QLabel* l) { return l->buddy() == edit; });
        QVERIFY(it != labels.end());
        QCOMPARE((*it)->text(), Utf8(label));
        // The label's right edge must be left of the edit's left edge, so the two never overlap.
        QVERIFY((*it)->geometry().right() < edit->geometry().left());
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    // Then how many connections publishing may use, 4 unless set.
    QSpinBox* connections = dialog->Connections();
    QCOMPARE(dialog->focusWidget(), connections);
    QCOMPARE(connections->value(), kDefaultConnections);
    QCOMPARE(connections->minimum(), 1);
    QCOMPARE(connections->maximum(), kMaxConnections);
    const auto labels = dialog->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel* label) {
        return label->buddy() == connections && label->text() == Utf8("Соединений одновременно:");
    }));
    QTest::keyClick(connections, Qt::Key_Tab);
    QCOMPARE(dialog->focusWidget(), dialog->OKBtn());
    QCOMPARE(dialog->OKBtn()->text(), QStringLiteral("OK"));
    QCOMPARE(dialog->CancelBtn()->text(), Utf8("Отмена"));
    // The password shows a star for each typed character.
    QCOMPARE(dialog->Password()->echoMode(), QLineEdit::Password);
    // The star is asked of the edit's own style with an option built from the edit, so a style
    // that draws another character fails here; int('*') is 42.
    QStyleOptionFrame option;
    option.initFrom(dialog->Password());
    QCOMPARE(dialog->Password()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option,
                                                    dialog->Password()),
             int('*'));
}

} // namespace

// AllowClearText keeps the clear-text question out of this test. The dialog is left with Esc, so
// no run starts.
void TestPublishing::accountDialog() {
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    auto form = site.OpenForm();
    TFTPDlg* dialog = form->FTPDlg();
    bool shown = false;
    WhenShown(dialog, [&] {
        shown = true;
        CheckAccountDialog(*form);
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
    });
    form->ActionListEdit().FTP->trigger();
    // Checked right after trigger: shown is true only if the dialog came up and was answered
    // within trigger.
    QVERIFY(shown);
    QVERIFY(!dialog->isVisible());
    QVERIFY(!FtpButton(*form)->isDown());
}

// The number typed is kept for the site, even when the dialog is
// cancelled, and the run uses it; a hand-edited number out of range is
// brought into it.
void TestPublishing::connectionsAreTheSitesSetting() {
    // The account with 2 connections is typed and then cancelled, so no run starts, yet the number
    // is stored.
    const LocalFtpServer server(FtpServerKind::Pyftpdlib);
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    auto form = site.OpenForm();
    Account account = AccountOf(server);
    account.Connections = 2;
    AnswerDialog(*form, account, false);
    form->ActionListEdit().FTP->trigger();
    QVERIFY(!form->PublishCommand().IsRunning());

    // Shown again from the site key.
    Publish(*form);
    // Publish without an account leaves the stored fields, so the spin box must show the 2 kept
    // from the cancelled dialog. The report line shows the run itself used 2.
    QCOMPARE(form->FTPDlg()->Connections()->value(), 2);
    const QString report = form->PublishCommand().LastReportText();
    QVERIFY2(report.contains(Utf8("одновременно: 2\n")), qPrintable(report));

    {
        // The site key is edited by hand under the FTP section. The view lives only inside the
        // braces, so it is gone before the form reads the key again.
        TIniView siteKey(SiteKeyPath(site.SitePath()));
        siteKey.WriteText(QLatin1String(kSectionFtp), QStringLiteral("Connections"),
                          QStringLiteral("12"));
    }
    int shown = 0;
    // The value is read inside the poll and the dialog is closed with Esc. A stored 12 must come
    // up as kMaxConnections.
    WhenShown(form->FTPDlg(), [&] {
        shown = form->FTPDlg()->Connections()->value();
        QTest::keyClick(form->FTPDlg()->focusWidget(), Qt::Key_Escape);
    });
    form->ActionListEdit().FTP->trigger();
    QCOMPARE(shown, kMaxConnections);
}

// The first three rows are FTP servers; "openssh" runs the same test over SFTP.
void TestPublishing::firstRunSendsTheSiteThenOnlyWhatChanged_data() {
    QTest::addColumn<TestServerKind>("kind");
    QTest::addRow("vsftpd") << TestServerKind::Vsftpd;
    QTest::addRow("pyftpdlib") << TestServerKind::Pyftpdlib;
    QTest::addRow("proftpd") << TestServerKind::Proftpd;
    QTest::addRow("openssh") << TestServerKind::Openssh;
}

void TestPublishing::firstRunSendsTheSiteThenOnlyWhatChanged() {
    QFETCH(TestServerKind, kind);
    // home is declared first, so it is destroyed last: HOME stays on the throwaway folder until
    // the form and the server are gone.
    const ThrowawayHome home;
    const std::unique_ptr<TestServer> started = StartTestServer(kind);
    TestServer& server = *started;
    SiteFixture site;
    WriteSmallSite(site);
    server.Admit(site.SitePath());
    auto form = site.OpenForm();

    // Taken before the run so the completion moment in the status falls between this and the time
    // read afterwards.
    const QDateTime before = QDateTime::currentDateTime();
    Publish(*form, AccountOf(server));
    // No error and no question came up during the run; the joined texts are printed if either list
    // is not empty.
    QVERIFY2(site.asker.errors.isEmpty(), qPrintable(site.asker.errors.join(u'\n')));
    QVERIFY2(site.asker.questions.isEmpty(), qPrintable(site.asker.questions.join(u'\n')));
    QCOMPARE(FilesOf(server.LocalDirectory()), AsPublished(site.SitePath()));
    QVERIFY(FilesOf(server.LocalDirectory()).contains(QStringLiteral("notes.txt")));
    const QStringList firstRun = Arrivals(server);
    // Each file on the server arrived exactly once. The index comes last, after the documents it
    // points to.
    QCOMPARE(firstRun.size(), FilesOf(server.LocalDirectory()).size());
    QCOMPARE(firstRun.last(), QStringLiteral("index"));
    const QString status = form->StatusPanel()->text();
    QVERIFY2(IsCompletionBetween(status, before, QDateTime::currentDateTime()), qPrintable(status));
    // The status shown equals the entry saved in the site key, so the result outlasts the window.
    QCOMPARE(SyncEntry(site), status);
    QVERIFY(IsPublished(site.SiteFile(QStringLiteral("index"))));
    QVERIFY(IsPublished(site.SiteFile(kA)));
    QVERIFY(!FtpButton(*form)->isDown());
    QVERIFY(!form->PublishCommand().RunIndicator()->isVisible());

    // Nothing edited: index and the open document, which leaving saved.
    Publish(*form);
    // Only the events after the first run's count are kept, so the list holds the second run's
    // arrivals alone.
    const QStringList secondRun = Arrivals(server).mid(firstRun.size());
    QCOMPARE(secondRun, QStringList({kA, QStringLiteral("index")}));
    QVERIFY(server.Events().filter(QRegularExpression(QStringLiteral("^del "))).isEmpty());

    // What the user types reaches the server.
    SiteFixture::TypeIntoDocument(*form, QStringLiteral("typed before publishing"));
    Publish(*form);
    QVERIFY(SiteFixture::ReadFile(server.LocalDirectory() + u'/' + kA)
                .contains("typed before publishing"));
    QCOMPARE(FilesOf(server.LocalDirectory()), AsPublished(site.SitePath()));
}

void TestPublishing::cancelSendsNothingAndKeepsWhatWasTyped() {
    const LocalFtpServer server(FtpServerKind::Pyftpdlib);
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    auto form = site.OpenForm();
    // The status before the run, compared again after the cancel to show the text was not touched.
    const QString before = form->StatusPanel()->text();

    AnswerDialog(*form, AccountOf(server), false);
    form->ActionListEdit().FTP->trigger();
    QVERIFY(!form->PublishCommand().IsRunning());
    QVERIFY(!FtpButton(*form)->isDown());
    QCOMPARE(form->StatusPanel()->text(), before);
    QVERIFY(SyncEntry(site).isEmpty());
    // Not a single command reached the server: a cancelled dialog does not even connect.
    QVERIFY(server.ReceivedCommands().isEmpty());
    QVERIFY(FilesOf(server.LocalDirectory()).isEmpty());
    // The account was stored as it was typed, and comes back next time.
    const TIniView key(SiteKeyPath(site.SitePath()));
    QCOMPARE(key.ReadText(QLatin1String(kSectionFtp), QLatin1String(kEntryHost)),
             AccountOf(server).Host);
    QCOMPARE(key.ReadText(QLatin1String(kSectionFtp), QLatin1String(kEntryPassword)),
             server.Password());
    // Publish with no account relies on the stored fields, and the whole site must go up.
    Publish(*form);
    QCOMPARE(FilesOf(server.LocalDirectory()), AsPublished(site.SitePath()));
}

void TestPublishing::connectionErrors_data() {
    QTest::addColumn<FtpServerKind>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");
    // The expected status texts for a failed connection and for a failed directory change.
    const QString connect = Utf8(kConnectErrorStatus);
    const QString directory = Utf8(kDirectoryErrorStatus);
    // An empty text stands for the server's own value.
    QTest::addRow("refused login")
        << FtpServerKind::Pyftpdlib << QString() << QStringLiteral("wrong") << QString() << connect
        << QStringLiteral("530");
    QTest::addRow("nothing listening")
        << FtpServerKind::Pyftpdlib << QStringLiteral("127.0.0.1:1") << QString() << QString()
        << connect << QStringLiteral("Cannot connect");
    // "ftp" as the port is not a number, so the port text is rejected and the report must say so.
    QTest::addRow("port that is no number")
        << FtpServerKind::Pyftpdlib << QStringLiteral("127.0.0.1:ftp") << QString() << QString()
        << connect << QStringLiteral("порта");
    QTest::addRow("missing directory")
        << FtpServerKind::Vsftpd << QString() << QString() << QStringLiteral("no-such-dir")
        << directory << QStringLiteral("550");
    QTest::addRow("empty directory") << FtpServerKind::Vsftpd << QString() << QString()
                                     << QStringLiteral("\x01") << directory << QStringLiteral("5");
}

void TestPublishing::connectionErrors() {
    QFETCH(FtpServerKind, kind);
    QFETCH(QString, host);
    QFETCH(QString, password);
    QFETCH(QString, dir);
    QFETCH(QString, status);
    QFETCH(QString, reason);
    const LocalFtpServer server(kind);
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    auto form = site.OpenForm();
    // Each value from the row replaces the matching field of the server's own account only when it
    // is not empty.
    Account account = AccountOf(server);
    if (!host.isEmpty())
        account.Host = host;
    if (!password.isEmpty())
        account.Password = password;
    if (!dir.isEmpty())
        account.Dir = dir == QStringLiteral("\x01") ? QString() : dir;

    Publish(*form, account);
    QCOMPARE(form->StatusPanel()->text(), status);
    QVERIFY(SyncEntry(site).isEmpty());
    // Whatever failed, nothing was stored on the server.
    QVERIFY(Only(server.ReceivedCommands(), QStringLiteral("STOR")).isEmpty());
    QVERIFY(FilesOf(server.LocalDirectory()).isEmpty());
    // The report window is opened from the status panel, so this also checks that a failed run
    // leaves a report behind.
    const QString report = ReportShownByDoubleClick(*form);
    QVERIFY2(report.contains(reason), qPrintable(report));
    // For the empty-directory row the server must have received CWD with no argument, whether
    // written bare or with a trailing space.
    if (dir == QStringLiteral("\x01"))
        QVERIFY(server.ReceivedCommands().contains(QStringLiteral("CWD")) ||
                server.ReceivedCommands().contains(QStringLiteral("CWD ")));
}

void TestPublishing::remoteCleanupAndCaseRules() {
    // Names the faulty server adds to its listing beyond its real files: one inside a folder, one
    // absolute, one with a drive letter, and one with a backslash. None of them may be deleted.
    FtpFaults extraNames;
    extraNames.listExtra = {QStringLiteral("img/a.jpg"), QStringLiteral("/x.htm"),
                            QStringLiteral("C:y.htm"), QStringLiteral("sub\\z.htm")};
    const LocalFtpServer server(FtpServerKind::Faulty, extraNames);
    const QString remote = server.LocalDirectory() + u'/';
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    // On the server already: the capitalised file under another case, a
    // file with the same name, a read-only file, a stale page and a folder.
    SiteFixture::WriteFile(remote + QStringLiteral("Notes.txt"), "old notes");
    SiteFixture::WriteFile(remote + QStringLiteral("apple.jpg"), "old picture");
    SiteFixture::WriteFile(remote + QStringLiteral("ro.txt"), "old read-only");
    SiteFixture::WriteFile(remote + QStringLiteral("stale.htm"), "gone locally");
    SiteFixture::WriteFile(remote + QStringLiteral("index"), "index=new Array();");
    QVERIFY(QDir(remote).mkdir(QStringLiteral("cgi-bin")));
    // Notes.TXT is marked changed, and apple.jpg is marked published so it counts as up to date.
    // ro.txt is made read-only by mode 0444.
    SetChanged(site.SiteFile(QStringLiteral("Notes.TXT")));
    QVERIFY(SetPublished(site.SiteFile(QStringLiteral("apple.jpg"))));
    SiteFixture::WriteFile(site.SiteFile(QStringLiteral("ro.txt")), "new read-only");
    QVERIFY(::chmod(QFile::encodeName(site.SiteFile(QStringLiteral("ro.txt"))).constData(), 0444) ==
            0);
    // Never sent: a folder, a discarded file, a half-written file of a crash.
    QVERIFY(QDir(site.SitePath()).mkdir(QStringLiteral("drafts")));
    SiteFixture::WriteFile(site.SiteFile(QStringLiteral("drafts/page.htm")), "draft");
    SiteFixture::WriteFile(site.SiteFile(QStringLiteral("dropped.jpg")), "dropped");
    SetDiscarded(site.SiteFile(QStringLiteral("dropped.jpg")));
    SiteFixture::WriteFile(site.SiteFile(QStringLiteral(".~quillery-a1b2c3")), "half");
    auto form = site.OpenForm();

    Publish(*form, AccountOf(server));
    QVERIFY2(form->StatusPanel()->text().startsWith(kDone),
             qPrintable(form->StatusPanel()->text()));
    // Read once after the run; the checks below compare against this map.
    const QMap<QString, QByteArray> onServer = FilesOf(remote);
    // Another case on the server: deleted, sent under the lower-case name,
    // the local state left as it was.
    QVERIFY(!onServer.contains(QStringLiteral("Notes.txt")));
    QCOMPARE(onServer.value(QStringLiteral("notes.txt")), QByteArray("notes\r\n"));
    QCOMPARE(FileAttributes(site.SiteFile(QStringLiteral("Notes.TXT"))),
             std::uint32_t(kAttrNormal));
    // Published and on the server under its name: not sent.
    QCOMPARE(onServer.value(QStringLiteral("apple.jpg")), QByteArray("old picture"));
    // Read-only counts as changed: sent, then published and writable.
    QCOMPARE(onServer.value(QStringLiteral("ro.txt")), QByteArray("new read-only"));
    // After its upload ro.txt carries the archive attribute, the published state.
    QCOMPARE(FileAttributes(site.SiteFile(QStringLiteral("ro.txt"))), std::uint32_t(kAttrArchive));
    for (const QString& name : {QStringLiteral("drafts"), QStringLiteral("dropped.jpg"),
                                QStringLiteral(".~quillery-a1b2c3")})
        QVERIFY2(!QFileInfo::exists(remote + name), qPrintable(name));
    // Stale files go; folders and names with a directory part stay.
    QVERIFY(!onServer.contains(QStringLiteral("stale.htm")));
    QVERIFY(QFileInfo(remote + QStringLiteral("cgi-bin")).isDir());
    // Only two deletions happen. The listing's extra names and the folder are never tried, and the
    // other-case Notes.txt goes as part of the lower-case upload.
    const QStringList deletions = Only(server.ReceivedCommands(), QStringLiteral("DELE"));
    // The other case goes on the way to its upload; the folder is known
    // from the listing and not tried.
    QCOMPARE(deletions,
             QStringList({QStringLiteral("DELE Notes.txt"), QStringLiteral("DELE stale.htm")}));
    // The report mentions the folder it left in place, and has no errors section.
    const QString report = form->PublishCommand().LastReportText();
    QVERIFY2(report.contains(QStringLiteral("cgi-bin")), qPrintable(report));
    QVERIFY(!report.contains(Utf8("Ошибки")));
}

// Dir names a directory of the host's own files: the question comes from
// the run's thread to the window, and Нет keeps them, in later runs too.
void TestPublishing::deletionQuestionInTheWindow() {
    // The remote directory holds only the host's two files and no index, so the run must ask
    // before deleting them.
    const LocalFtpServer server(FtpServerKind::Vsftpd);
    const QString remote = server.LocalDirectory() + u'/';
    const QStringList theirs = {QStringLiteral("host.cfg"), QStringLiteral("welcome.html")};
    for (const QString& name : theirs)
        SiteFixture::WriteFile(remote + name, "the host's");
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    auto form = site.OpenForm();

    // The fixture's answer list is empty here, so the question is answered Нет and both files
    // stay.
    Publish(*form, AccountOf(server));
    QCOMPARE(site.asker.questions.size(), 1);
    const QString question = site.asker.questions.front();
    QVERIFY(question.startsWith(Utf8("Удалить с сервера файлы, которых нет в папке сайта?")));
    for (const QString& name : theirs) {
        QVERIFY2(question.contains(name), qPrintable(question));
        QVERIFY(QFileInfo::exists(remote + name));
    }
    QVERIFY(form->StatusPanel()->text().startsWith(kDone));
    // The report counts the two files kept by the Нет answer.
    QVERIFY(form->PublishCommand().LastReportText().contains(
        Utf8("Оставлены на сервере по ответу «Нет» (2)")));

    // The directory now holds the site's index, and two stale files alone
    // are no reason to ask; but these the user kept: asked again, Нет
    // keeps them again, and only Да lets them go.
    Publish(*form);
    QCOMPARE(site.asker.questions.size(), 2);
    for (const QString& name : theirs)
        QVERIFY(QFileInfo::exists(remote + name));
    // Да this time: the third question lets both files go.
    site.asker.answers = {true};
    Publish(*form);
    QCOMPARE(site.asker.questions.size(), 3);
    for (const QString& name : theirs)
        QVERIFY(!QFileInfo::exists(remote + name));
    // Gone, they are asked about no more.
    SiteFixture::WriteFile(remote + theirs.front(), "the host's, again");
    Publish(*form);
    QCOMPARE(site.asker.questions.size(), 3);
    QVERIFY(!QFileInfo::exists(remote + theirs.front()));
}

void TestPublishing::refusedUploadIsReportedAndSentAgain() {
    // The server refuses STOR for "notes.txt", the lower-case name the upload uses.
    FtpFaults refuse;
    refuse.refuseStore = {QStringLiteral("notes.txt")};
    const LocalFtpServer server(FtpServerKind::Faulty, refuse);
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    // Marked changed so the run must try to send it.
    SetChanged(site.SiteFile(QStringLiteral("Notes.TXT")));
    auto form = site.OpenForm();

    Publish(*form, AccountOf(server));
    const QString status = form->StatusPanel()->text();
    // The status counts one error, and the tooltip gives the same count.
    QVERIFY2(status.startsWith(Utf8("Синхронизация проведена с ошибками (1) ")),
             qPrintable(status));
    QCOMPARE(SyncEntry(site), status);
    QVERIFY(form->StatusPanel()->toolTip().contains(Utf8("ошибок: 1")));
    const QString report = ReportShownByDoubleClick(*form);
    // The report names the local file and quotes the server's reply.
    QVERIFY2(report.contains(QStringLiteral("Notes.TXT")), qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("553 Could not create file.")), qPrintable(report));
    // The report saved for the site equals the one shown in the window.
    QCOMPARE(ReadLastReport(site.SitePath()), report);
    // The refused file stays unpublished, so the next run sends it again, while kB went up and is
    // published.
    QCOMPARE(FileAttributes(site.SiteFile(QStringLiteral("Notes.TXT"))),
             std::uint32_t(kAttrNormal));
    QVERIFY(IsPublished(site.SiteFile(kB)));

    // The next run tries it again; what went up is not sent again.
    const int before = int(server.ReceivedCommands().size());
    Publish(*form);
    QStringList again;
    for (const QString& command :
         Only(server.ReceivedCommands().mid(before), QStringLiteral("STOR")))
        again << FinalName(command.section(u' ', 1));
    // The open document (saved on leaving), the refused file, and the index; nothing that went up
    // in the first run.
    QCOMPARE(again, QStringList({kA, QStringLiteral("notes.txt"), QStringLiteral("index")}));
}

void TestPublishing::refusedListingSendsEverything() {
    FtpFaults refuse;
    // The server refuses the listing, and that counts as the run's one error.
    refuse.refuseList = true;
    const LocalFtpServer server(FtpServerKind::Faulty, refuse);
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    // With no listing, stale.htm cannot be seen, so it stays while every site file is sent.
    SiteFixture::WriteFile(server.LocalDirectory() + QStringLiteral("/stale.htm"), "stays");
    auto form = site.OpenForm();

    Publish(*form, AccountOf(server));
    QVERIFY2(
        form->StatusPanel()->text().startsWith(Utf8("Синхронизация проведена с ошибками (1) ")),
        qPrintable(form->StatusPanel()->text()));
    QMap<QString, QByteArray> expected = AsPublished(site.SitePath());
    expected.insert(QStringLiteral("stale.htm"), "stays");
    QCOMPARE(FilesOf(server.LocalDirectory()), expected);
    QVERIFY(
        form->PublishCommand().LastReportText().contains(QStringLiteral("451 Listing refused.")));
}

void TestPublishing::namesThatCannotBeSentFailAlone() {
    const LocalFtpServer server(FtpServerKind::Pyftpdlib);
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    // A newline cannot be carried in a line-based FTP command, so this file must fail on its own
    // without any command naming it.
    SiteFixture::WriteFile(site.SiteFile(QStringLiteral("bad\nname.txt")), "x");
    SetChanged(site.SiteFile(QStringLiteral("bad\nname.txt")));
    auto form = site.OpenForm();

    Publish(*form, AccountOf(server));
    QVERIFY2(
        form->StatusPanel()->text().startsWith(Utf8("Синхронизация проведена с ошибками (1) ")),
        qPrintable(form->StatusPanel()->text()));
    for (const QString& command : server.ReceivedCommands())
        QVERIFY2(!command.contains(QStringLiteral("name.txt")), qPrintable(command));
    // Every other file still arrives. Only the bad name is missing from the server, and it stays
    // unpublished locally.
    QMap<QString, QByteArray> expected = AsPublished(site.SitePath());
    expected.remove(QStringLiteral("bad\nname.txt"));
    QCOMPARE(FilesOf(server.LocalDirectory()), expected);
    QCOMPARE(FileAttributes(site.SiteFile(QStringLiteral("bad\nname.txt"))),
             std::uint32_t(kAttrNormal));
}

void TestPublishing::serverThatStopsAnswering() {
    FtpFaults hang;
    // The server stops answering once it receives MLSD.
    hang.hangOn = QStringLiteral("MLSD");
    const LocalFtpServer server(FtpServerKind::Faulty, hang);
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    auto form = site.OpenForm();
    // A 2000 ms read timeout makes the run give up after two seconds instead of waiting on the
    // server's default.
    form->IdFTP().SetReadTimeout(std::chrono::milliseconds(2000));

    // The event loop keeps turning while the server says nothing.
    int turns = 0;
    // Ticks every 20 ms. Two seconds give room for about 100 turns, and 20 is the floor required
    // to show the loop was not blocked.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start(20);
    QElapsedTimer waited;
    waited.start();
    Publish(*form, AccountOf(server));
    ticker.stop();
    QVERIFY2(waited.elapsed() >= 2000, "the run ended before the time limit");
    QVERIFY2(turns >= 20, qPrintable(QString::number(turns)));
    const QString status = form->StatusPanel()->text();
    QVERIFY2(status.startsWith(Utf8("Синхронизация прервана с ошибками (1) ")), qPrintable(status));
    QCOMPARE(SyncEntry(site), status);
    // An interrupted run publishes nothing, not even the index.
    QVERIFY(!IsPublished(site.SiteFile(QStringLiteral("index"))));
    QVERIFY(!IsPublished(site.SiteFile(kA)));
}

void TestPublishing::stopEndsAfterTheFilesUnderWayAndHoldsOff() {
    const LocalFtpServer server(FtpServerKind::Faulty, SlowUploads());
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    const QByteArray big = WriteBigFirstFiles(site);
    SetChanged(site.SiteFile(QStringLiteral("Notes.TXT")));
    auto form = site.OpenForm();
    // The first root is selected when the form opens. The later select must leave it selected
    // while the run is going.
    TTreeNode* first = form->Tree().Root(0);

    StartSlowRun(*form, server);

    // Held off meanwhile, and said why.
    SiteFixture::Select(*form, form->Tree().Root(1));
    QCOMPARE(form->Commands().Selected(), first);
    QVERIFY(!form->HintPanel()->text().isEmpty());
    QVERIFY(!form->ActionListEdit().NewItem->isEnabled());
    QVERIFY(!form->ActionListEdit().FTP->isEnabled());
    QVERIFY(!form->Panel4()->isEnabled());
    QVERIFY(form->TreeView()->editTriggers() == QAbstractItemView::NoEditTriggers);
    QVERIFY(form->PublishCommand().RunIndicator()->isVisible());

    // The stop button. The run has up to 30 s to finish the uploads already under way.
    QTest::mouseClick(form->PublishCommand().StopButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form->PublishCommand().IsRunning(), 30000);
    const QString status = form->StatusPanel()->text();
    QVERIFY2(status.startsWith(Utf8("Синхронизация остановлена ")), qPrintable(status));
    // The files under way went up whole and are published; the one no
    // connection had begun is neither, nor is anything after it.
    int sent = 0;
    for (int i = 0; i <= kDefaultConnections; ++i) {
        const QString name = QStringLiteral("%1-big.bin").arg(i);
        const QString remote = server.LocalDirectory() + u'/' + name;
        const bool published = IsPublished(site.SiteFile(name));
        QCOMPARE(QFileInfo::exists(remote), published);
        if (published) {
            QCOMPARE(SiteFixture::ReadFile(remote), big);
            ++sent;
        }
    }
    // At least 0-big.bin was sent, since the run began with it. At most one file per connection
    // was under way, so the last big file never started.
    QVERIFY2(sent >= 1 && sent <= kDefaultConnections, qPrintable(QString::number(sent)));
    QVERIFY(!QFileInfo::exists(server.LocalDirectory() + QStringLiteral("/notes.txt")));
    QVERIFY(!QFileInfo::exists(server.LocalDirectory() + QStringLiteral("/index")));
    QCOMPARE(FileAttributes(site.SiteFile(QStringLiteral("Notes.TXT"))),
             std::uint32_t(kAttrNormal));
    // The connections end with QUIT rather than just closing.
    QTRY_VERIFY(server.ReceivedCommands().contains(QStringLiteral("QUIT")));
    // Notes.TXT was never sent, and the report says so.
    QVERIFY(form->PublishCommand().LastReportText().contains(QStringLiteral("Notes.TXT")));

    // Everything is back.
    QVERIFY(form->ActionListEdit().NewItem->isEnabled());
    QVERIFY(form->ActionListEdit().FTP->isEnabled());
    QVERIFY(form->Panel4()->isEnabled());
    QVERIFY(!form->PublishCommand().RunIndicator()->isVisible());
    // With the run over, selecting the second root now moves the selection.
    SiteFixture::Select(*form, form->Tree().Root(1));
    QCOMPARE(form->Commands().Selected(), form->Tree().Root(1));
}

void TestPublishing::closingDuringARunStopsItThenSaves() {
    const LocalFtpServer server(FtpServerKind::Faulty, SlowUploads());
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    WriteBigFirstFiles(site);
    // A discarded file, which closing the window must remove.
    SiteFixture::WriteFile(site.SiteFile(QStringLiteral("discarded.txt")), "x");
    SetDiscarded(site.SiteFile(QStringLiteral("discarded.txt")));
    auto form = site.OpenForm();

    StartSlowRun(*form, server);
    // close() is refused while the run is going and the window stays up. It then hides by itself
    // once the stop has ended the run, within 30 s.
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 30000);
    QVERIFY(form->StatusPanel()->text().startsWith(Utf8("Синхронизация остановлена ")));
    // Closed as usual afterwards: the document saved, discarded files gone.
    QCOMPARE(FileAttributes(site.SiteFile(kA)), std::uint32_t(kAttrNormal));
    QVERIFY(!QFileInfo::exists(site.SiteFile(QStringLiteral("discarded.txt"))));
}

void TestPublishing::progressTextStartsAtTheBarInEveryRun() {
    const LocalFtpServer server(FtpServerKind::Pyftpdlib);
    SiteFixture site;
    AllowClearText(site.SitePath());
    WriteSmallSite(site);
    auto form = site.OpenForm();
    QStringList shown;
    // Records the status text at each progress step of the publisher.
    QObject::connect(&form->Publisher(), &TPublisher::ProgressStep, form.get(),
                     [&] { shown << form->StatusPanel()->text(); });
    // The spinner turns through these four texts in order.
    const QStringList turns = {Utf8("Синхронизация |"), Utf8("Синхронизация /"),
                               Utf8("Синхронизация -"), Utf8("Синхронизация \\")};

    Publish(*form, AccountOf(server));
    // Step i must show turns[i % 4].
    for (int i = 0; i < shown.size(); ++i)
        QCOMPARE(shown[i], turns[i % 4]);
    // The first run must stop mid-cycle, so the second run's first step being '|' shows a restart.
    // Example: six steps end at index 5, which shows '/', so a continuing spinner would next show
    // '-'.
    QVERIFY2(shown.size() % 4 != 0, "the first run must end away from '|' for this test to show");
    shown.clear();
    Publish(*form);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.first(), turns[0]);
}

} // namespace quillery

namespace quillery {
namespace {

// The questions asked so far, the fixture answering from its list.
QStringList Questions(const SiteFixture& site) {
    // A copy of the questions asked so far.
    return site.asker.questions;
}

bool SentCredentials(const LocalFtpServer& server) {
    // True when any command sent starts with USER or PASS.
    const QStringList commands = server.ReceivedCommands();
    return !commands.filter(QRegularExpression(QStringLiteral("^(USER|PASS)"))).isEmpty();
}

// Logins the SSH server let in so far.
int Logins(const LocalSshServer& server) {
    // Counts the OpenSSH log's "Accepted <method> for" lines, one for each login let in.
    return int(server.Log().count(QRegularExpression(QStringLiteral("Accepted \\S+ for "))));
}

} // namespace

void TestPublishing::unknownCertificateIsAskedOnceThenPinned_data() {
    QTest::addColumn<FtpServerKind>("kind");
    QTest::addColumn<bool>("implicit");
    QTest::addRow("vsftpd") << FtpServerKind::Vsftpd << false;
    QTest::addRow("vsftpd, ftps://") << FtpServerKind::Vsftpd << true;
    QTest::addRow("pyftpdlib") << FtpServerKind::Pyftpdlib << false;
}

void TestPublishing::unknownCertificateIsAskedOnceThenPinned() {
    QFETCH(FtpServerKind, kind);
    QFETCH(bool, implicit);
    const TestCertificate certificate;
    // The server presents the test certificate, in implicit mode when the row asks for it.
    const LocalFtpServer server(
        kind, FtpServerTls{certificate.CertificatePath(), certificate.KeyPath(), implicit});
    SiteFixture site;
    WriteSmallSite(site);
    auto form = site.OpenForm();
    Account account = AccountOf(server);
    if (implicit)
        account.Host = QStringLiteral("ftps://") + account.Host;

    // The fixture answers the one question Да.
    site.asker.answers = {true};
    Publish(*form, account);
    QCOMPARE(Questions(site).size(), 1);
    const QString question = Questions(site).front();
    // The question must show the certificate's fingerprint and its subject.
    QVERIFY2(question.contains(QString::fromStdString(certificate.Fingerprint())),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("CN=Quillery test server")), qPrintable(question));
    QVERIFY2(question.contains(Utf8("самим сервером")), qPrintable(question));
    QVERIFY2(form->StatusPanel()->text().startsWith(kDone),
             qPrintable(form->StatusPanel()->text()));
    QCOMPARE(FilesOf(server.LocalDirectory()), AsPublished(site.SitePath()));
    const QString report = form->PublishCommand().LastReportText();
    // The report names the TLS version and says the certificate was pinned.
    QVERIFY2(report.contains(QStringLiteral("TLSv1.")) &&
                 report.contains(Utf8("сертификат закреплён")),
             qPrintable(report));

    // Trusted now: the next run asks nothing.
    SiteFixture::TypeIntoDocument(*form, QStringLiteral("second run"));
    Publish(*form);
    QCOMPARE(Questions(site).size(), 1);
    QVERIFY(form->StatusPanel()->text().startsWith(kDone));
    QVERIFY(SiteFixture::ReadFile(server.LocalDirectory() + u'/' + kA).contains("second run"));
}

// The site trusts one certificate; a server presenting another is refused
// before any credential goes out, the warning showing both fingerprints.
void TestPublishing::changedCertificateStopsBeforeTheLogin() {
    const TestCertificate trusted;
    const TestCertificate other;
    const LocalFtpServer server(FtpServerKind::Vsftpd,
                                FtpServerTls{other.CertificatePath(), other.KeyPath()});
    SiteFixture site;
    WriteSmallSite(site);
    // The site already trusts another certificate before the form opens.
    PinCertificate(site.SitePath(), trusted.Fingerprint());
    auto form = site.OpenForm();

    Publish(*form, AccountOf(server));
    // With no answers listed, the warning is answered Нет.
    QCOMPARE(Questions(site).size(), 1);
    const QString warning = Questions(site).front();
    QVERIFY2(warning.contains(Utf8("перехватывает")), qPrintable(warning));
    QVERIFY(warning.contains(QString::fromStdString(trusted.Fingerprint())));
    QVERIFY(warning.contains(QString::fromStdString(other.Fingerprint())));
    // Neither USER nor PASS was sent; the commands received are printed if they were.
    QVERIFY2(!SentCredentials(server), qPrintable(server.ReceivedCommands().join(u',')));
    QCOMPARE(form->StatusPanel()->text(), QString::fromUtf8(kCertificateDeclinedStatus));
    QVERIFY(FilesOf(server.LocalDirectory()).isEmpty());
    // The pin stays on the certificate the site trusted.
    QCOMPARE(ReadSiteTrust(site.SitePath()).pinnedCertificate, trusted.Fingerprint());
}

void TestPublishing::clearTextIsAskedOncePerSite() {
    // AllowClearText is not called, so the plain FTP login is asked about.
    const LocalFtpServer server(FtpServerKind::Pyftpdlib);
    SiteFixture site;
    WriteSmallSite(site);
    auto form = site.OpenForm();

    // The first answer is Нет: no credentials go out and the declined status is shown.
    Publish(*form, AccountOf(server));
    QCOMPARE(Questions(site), QStringList{ClearTextQuestion()});
    QVERIFY2(!SentCredentials(server), qPrintable(server.ReceivedCommands().join(u',')));
    QCOMPARE(form->StatusPanel()->text(), QString::fromUtf8(kClearTextDeclinedStatus));
    QVERIFY(FilesOf(server.LocalDirectory()).isEmpty());

    // Да the second time: the run goes, and the report says it went without encryption.
    site.asker.answers = {true};
    Publish(*form);
    QCOMPARE(Questions(site).size(), 2);
    QVERIFY(form->StatusPanel()->text().startsWith(kDone));
    QCOMPARE(FilesOf(server.LocalDirectory()), AsPublished(site.SitePath()));
    QVERIFY(form->PublishCommand().LastReportText().contains(Utf8("без шифрования")));

    // The Да was kept for the site, so a third run asks nothing.
    Publish(*form);
    QCOMPARE(Questions(site).size(), 2);
    QVERIFY(form->StatusPanel()->text().startsWith(kDone));
}

// Over SFTP an unknown host key is asked about before anything is sent; Да
// pins it for the site and the site goes up; a key that differs later is
// warned about, and Нет stops before the login.
void TestPublishing::unknownHostKeyIsAskedThenPinned() {
    const ThrowawayHome home;
    LocalSshServer server;
    SiteFixture site;
    WriteSmallSite(site);
    // When the server does not take passwords, a key is made in the throwaway home and the server
    // is told to accept it.
    if (!server.PasswordLogins()) {
        QDir().mkpath(QFileInfo(home.KeyPath()).path());
        LocalSshServer::MakeKey(home.KeyPath());
        server.Authorize(home.KeyPath());
    }
    auto form = site.OpenForm();

    site.asker.answers = {true};
    // One question, answered Да, naming the key type and the fingerprint.
    Publish(*form, AccountOf(server));
    QCOMPARE(Questions(site).size(), 1);
    const QString question = Questions(site).front();
    QVERIFY2(question.contains(QStringLiteral("ssh-ed25519")) &&
                 question.contains(server.HostKeyFingerprint()),
             qPrintable(question));
    QVERIFY2(form->StatusPanel()->text().startsWith(kDone),
             qPrintable(form->StatusPanel()->text()));
    QCOMPARE(FilesOf(server.LocalDirectory()), AsPublished(site.SitePath()));
    QVERIFY(form->PublishCommand().LastReportText().contains(
        Utf8("SSH, ключ сервера закреплён для этого сайта")));

    // The key is pinned, so the second run asks nothing.
    Publish(*form);
    QCOMPARE(Questions(site).size(), 1);
    QVERIFY(form->StatusPanel()->text().startsWith(kDone));

    // The old fingerprint is kept for the warning check, and the login count is taken before the
    // change.
    const QString before = server.HostKeyFingerprint();
    server.ChangeHostKey();
    const int logins = Logins(server);
    // Changed so the run would have something to send if it went ahead.
    SiteFixture::WriteFile(site.SiteFile(QStringLiteral("Notes.TXT")), "changed notes\r\n");
    Publish(*form);
    // The list of answers is used up, so the warning gets Нет. No new login happens and the
    // server's notes.txt keeps its old bytes.
    QCOMPARE(Questions(site).size(), 2);
    const QString warning = Questions(site).back();
    QVERIFY2(warning.contains(Utf8("перехватывает")) && warning.contains(before) &&
                 warning.contains(server.HostKeyFingerprint()),
             qPrintable(warning));
    QCOMPARE(form->StatusPanel()->text(), QString::fromUtf8(kHostKeyDeclinedStatus));
    QCOMPARE(Logins(server), logins);
    QCOMPARE(SiteFixture::ReadFile(server.LocalDirectory() + QStringLiteral("/notes.txt")),
             QByteArray("notes\r\n"));
}

// A key with a passphrase: asked once for the run's four connections, and
// asked again the next run, since it is never kept.
void TestPublishing::keyPassphraseIsAskedOnceARun() {
    const ThrowawayHome home;
    LocalSshServer server;
    // The passphrase has Cyrillic letters, so it must pass through as UTF-8 unchanged.
    const QString passphrase = Utf8("тайна ключа 42");
    QDir().mkpath(QFileInfo(home.KeyPath()).path());
    LocalSshServer::MakeKey(home.KeyPath(), passphrase);
    server.Authorize(home.KeyPath());
    SiteFixture site;
    WriteSmallSite(site);
    server.Admit(site.SitePath());
    auto form = site.OpenForm();
    Account account = AccountOf(server);
    account.Password.clear(); // the key alone lets in

    site.asker.secrets = {passphrase};
    Publish(*form, account);
    // A single prompt, naming the key file, for the whole run.
    QCOMPARE(site.asker.secretPrompts.size(), 1);
    QVERIFY2(site.asker.secretPrompts.front().contains(home.KeyPath()),
             qPrintable(site.asker.secretPrompts.front()));
    QVERIFY2(form->StatusPanel()->text().startsWith(kDone),
             qPrintable(form->StatusPanel()->text()));
    QCOMPARE(FilesOf(server.LocalDirectory()), AsPublished(site.SitePath()));
    QVERIFY2(form->PublishCommand().LastReportText().contains(Utf8("Соединений одновременно: 4")),
             qPrintable(form->PublishCommand().LastReportText()));
    // Four logins, one for each connection of the run, all opened with the one passphrase.
    QCOMPARE(Logins(server), 4);

    // Nothing kept it: asked again, and Отмена sends nothing.
    SiteFixture::WriteFile(site.SiteFile(QStringLiteral("Notes.TXT")), "changed notes\r\n");
    // The secrets list is now used up, so the second prompt gets nothing and the run stops before
    // any login.
    Publish(*form);
    QCOMPARE(site.asker.secretPrompts.size(), 2);
    QCOMPARE(form->StatusPanel()->text(), QString::fromUtf8(kPassphraseDeclinedStatus));
    QCOMPARE(Logins(server), 4);
    // Walks every file under the config path, hidden ones and those in subfolders too, to show the
    // passphrase was written nowhere.
    for (QDirIterator it(site.ConfigPath(), QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        QVERIFY(!SiteFixture::ReadFile(it.next()).contains(passphrase.toUtf8()));
}

} // namespace quillery

// Makes the application object and runs every test slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(quillery::TestPublishing)
#include "test_publishing.moc"
