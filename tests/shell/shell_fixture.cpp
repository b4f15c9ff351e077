/*
 * Gives shell tests a scripted user and a scratch site. ScriptedAsker replays prepared answers and
 * records every text it is shown. SiteFixture makes site, outside and config folders under one
 * temporary root, writes Windows-1251 documents, a flat index and JPEG pictures, and drives a
 * TMainForm opened on the site with that asker. Its constructor turns on QStandardPaths test mode
 * and points user INI settings at the config folder. The form helpers reach the visual editor's
 * widget to run page script and to type keys, then wait for the page to catch up.
 */
#include "tests/shell/shell_fixture.h"

#include "editor/engine.h"
#include "shell/contents_model.h"
#include "shell/jpeg_codec.h"
#include "shell/tree_selection.h"
#include "store/text_codec.h"
#include "tests/editor/engine_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace quillery {

bool ScriptedAsker::Confirm(const QString& text, Answer) {
    questions.append(text);
    // Answers in script order; once the list runs out, every confirmation is No, whatever default
    // was passed.
    return answers.isEmpty() ? false : answers.takeFirst();
}

std::optional<QString> ScriptedAsker::AskSecret(const QString& prompt) {
    // Records the prompt even when the answer is Cancel.
    secretPrompts.append(prompt);
    if (secrets.isEmpty())
        return std::nullopt;
    return secrets.takeFirst();
}

SiteFixture::SiteFixture() {
    // Test mode keeps standard locations apart from the user's own; the settings path is set here,
    // before any test reads settings.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ConfigPath());
    QDir root(m_root.path());
    root.mkdir(QStringLiteral("site"));
    root.mkdir(QStringLiteral("outside"));
    root.mkdir(QStringLiteral("config"));
    // The trailing slash lets SiteFile build a path by plain appending.
    m_site = root.filePath(QStringLiteral("site")) + QLatin1Char('/');
    m_outside = root.filePath(QStringLiteral("outside")) + QLatin1Char('/');
}

void SiteFixture::WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    // A failed open or a short write aborts the whole run with qFatal rather than leaving a
    // half-written fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray SiteFixture::ReadFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray SiteFixture::Document(const QString& bodyHtml) {
    // CRLF line ends and a windows-1251 charset meta; the whole text is then encoded with
    // ToCp1251.
    const QString html = QStringLiteral("<HTML>\r\n<HEAD>\r\n<META http-equiv=Content-Type "
                                        "content=\"text/html; charset=windows-1251\">\r\n"
                                        "</HEAD>\r\n<BODY>\r\n%1\r\n</BODY>\r\n</HTML>\r\n")
                             .arg(bodyHtml);
    return QByteArray::fromStdString(ToCp1251(html));
}

QByteArray SiteFixture::Jpeg(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return EncodeJpeg(image);
}

void SiteFixture::WriteFlatIndex(const QList<std::pair<QString, QString>>& documents) {
    QString text = QStringLiteral("index=new Array(");
    for (qsizetype i = 0; i < documents.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        // Each entry is title, file name, three empty fields, then null; for example {"A","a.htm"}
        // gives index=new Array(new Array("A","a.htm","","","",null));
        text += QStringLiteral("new Array(\"%1\",\"%2\",\"\",\"\",\"\",null)")
                    .arg(documents[i].first, documents[i].second);
    }
    text += QStringLiteral(");");
    WriteFile(SiteFile(QStringLiteral("index")), QByteArray::fromStdString(ToCp1251(text)));
}

QString SiteFixture::SavedBody(const QString& name) const {
    return FromCp1251(ReadFile(SiteFile(name)).toStdString());
}

QStringList SiteFixture::SiteFileNames() const {
    // Hidden files are included, and names are sorted.
    QStringList names = QDir(m_site).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return names;
}

std::unique_ptr<TMainForm> SiteFixture::OpenForm() {
    // The form uses this fixture's asker, so its questions get the scripted answers.
    auto form = std::make_unique<TMainForm>(nullptr, &asker);
    form->OpenSite(m_site);
    // A window that is never exposed aborts the run.
    if (!QTest::qWaitForWindowExposed(form.get()))
        qFatal("the main window was never shown");
    return form;
}

QAction* SiteFixture::CommandAction(const TMainForm& form, const QString& name) {
    QList<QAction*> actions = form.ActionListEdit().ToolBarLayout();
    // Tool bar actions are searched first, then the formatting actions; the first name match wins.
    actions += form.FormatActions().All();
    for (QAction* action : std::as_const(actions))
        if (action && action->objectName() == name)
            return action;
    return nullptr;
}

void SiteFixture::Select(TMainForm& form, TTreeNode* node) {
    // ClearAndSelect replaces any earlier selection with node's model index.
    form.Selection().setCurrentIndex(form.Model().IndexOf(node),
                                     QItemSelectionModel::ClearAndSelect);
}

QVariant SiteFixture::Script(TMainForm& form, const QString& js) {
    return PageScript(form.VISUALEdit().widget(), js);
}

void SiteFixture::TypeIntoDocument(TMainForm& form, const QString& text) {
    // Keys go to the editor widget's focus proxy.
    QWidget* target = form.VISUALEdit().widget()->focusProxy();
    form.activateWindow();
    target->setFocus();
    // A click at (60, 15), near the page's top left, puts the caret in the first line.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(60, 15));
    // Waits 5 ms between keys.
    QTest::keyClicks(target, text, Qt::NoModifier, 5);
    // The keys reach the page asynchronously.
    QTest::qWait(500);
}

QString SiteFixture::PageText(TMainForm& form) {
    // Returns '' while the page has no body.
    return Script(form, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

} // namespace quillery
