// The document window: extension rule, command-line file, open, save, save
// as, the close prompt, the caret text, the modified marker, insertion.
#include "frametestenv.h"

#include "widgets/designer.h"
#include "widgets/richedit.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>

// Each test builds its own FrameEnv and takes windows from its newDocument; init clears the
// settings before every test function, so values written in one test do not reach the next.
class tst_DocWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { commonInitTestCase(); }
    void init() { clearSettings(); }

    void extensionRule_data();
    void extensionRule();
    void menusAsDesigned_data();
    void menusAsDesigned();
    void popupMenu();
    void newWindowState();
    void commandLine_data();
    void commandLine();
    void commandLineHandledOnce();
    void commandLineLoadFailureKeepsItOpen();
    void openAlwaysMakesANewWindow();
    void openFailureLeavesUntitledWindow();
    void saveTitled();
    void saveUntitledAsksForName();
    void saveAsKeepsMode_data();
    void saveAsKeepsMode();
    void saveAsCancelledChangesNothing();
    void saveFailureKeepsState();
    void closePrompt_data();
    void closePrompt();
    void closePromptSaveFailureKeepsWindow();
    void closeQueryWritesViewValues();
    void creationReadsViewValues();
    void caretText();
    void modifiedMarker();
    void statusLineSpoken();
    void insertLeavesClipboardAlone();
};

namespace {
// The open result is ignored and the path is returned either way; the QFile closes when it goes
// out of scope, so the data is on disk before the caller uses the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

// If the file cannot be opened, readAll gives an empty array, which then fails the caller's
// comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Arial at \fs22 (half-points, so 11 pt), with the text "Hallo " followed by a bold "fett";
// loading it gives the plain text "Hallo fett".
const QByteArray kRtf = QByteArrayLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 Hallo {\\b fett}\\par}");
} // namespace

void tst_DocWindow::extensionRule_data()
{
    // Across these rows, the result is true exactly when the path ends in ".rtf" in any letter
    // case. A ".rtf" earlier in the path, a longer extension such as rtf2, or a trailing ".txt"
    // gives false, and so does the empty path.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("rtf");
    QTest::newRow("upper") << "C:\\Texte\\BRIEF.RTF" << true;
    QTest::newRow("lower") << "letter.rtf" << true;
    QTest::newRow("mixed") << "/home/a/Brief.Rtf" << true;
    QTest::newRow("rtf2") << "x.rtf2" << false;
    QTest::newRow("txt") << "notes.txt" << false;
    QTest::newRow("none") << "README" << false;
    QTest::newRow("dot in folder") << "/home/a.rtf/README" << false;
    QTest::newRow("dot in windows folder") << "C:\\a.rtf\\README" << false;
    QTest::newRow("drive") << "C:.rtf" << true;
    QTest::newRow("after colon") << "a.rtf:b" << false;
    QTest::newRow("bare extension") << ".rtf" << true;
    QTest::newRow("double") << "a.txt.rtf" << true;
    QTest::newRow("rtf then txt") << "a.rtf.txt" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_DocWindow::extensionRule()
{
    QFETCH(QString, path);
    QFETCH(bool, rtf);
    QCOMPARE(isRtfExtension(path), rtf);
}

void tst_DocWindow::menusAsDesigned_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("hint");
    // The item name serves both as the row name and as the object name searched for; caption and
    // hint go through fromUtf8 because they contain umlauts.
    const auto row = [](const char *item, const char *caption, QKeySequence key, const char *hint) {
        QTest::newRow(item) << QString::fromLatin1(item) << QString::fromUtf8(caption) << key << QString::fromUtf8(hint);
    };
    row("Neu1", "&Neu", QKeySequence(Qt::CTRL | Qt::Key_N), "Neue Datei");
    row("ffnen1", "&Öffnen...", QKeySequence(Qt::CTRL | Qt::Key_O), "Datei öffnen");
    row("Speichern1", "&Speichern", QKeySequence(Qt::CTRL | Qt::Key_S), "Datei speichern");
    row("Speichernunter1", "Speichern &unter...", QKeySequence(), "Datei speichern unter");
    row("Drucken1", "&Drucken...", QKeySequence(Qt::CTRL | Qt::Key_P), "Datei drucken");
    row("Druckereinrichten1", "Drucker &einrichten...", QKeySequence(), "Drucker einrichten");
    row("Beenden1", "B&eenden", QKeySequence(Qt::ALT | Qt::Key_F4), "Programm beenden");
    row("Rckgnig1", "&Rückgänig", QKeySequence(Qt::CTRL | Qt::Key_Z), "Rückgänig");
    row("Ausschneiden1", "&Ausschneiden", QKeySequence(Qt::CTRL | Qt::Key_X), "Ausschneiden");
    row("KOpieren1", "&Kopieren", QKeySequence(Qt::CTRL | Qt::Key_C), "Kopieren");
    row("Einfgen1", "&Einfügen", QKeySequence(Qt::CTRL | Qt::Key_V), "Einfügen");
    row("Lschen1", "&Löschen", QKeySequence(Qt::CTRL | Qt::Key_Delete), "Löschen");
    row("Allesmakieren1", "Alles &makieren", QKeySequence(Qt::CTRL | Qt::Key_A), "Alles makieren");
    row("Suchen2", "&Suchen...", QKeySequence(Qt::CTRL | Qt::Key_F), "Textstell(en) suchen");
    row("Ersetzen1", "&Ersetzen...", QKeySequence(Qt::CTRL | Qt::Key_R), "Teststell(en) ersetzen");
    row("Weitersuchen1", "&Weitersuchen", QKeySequence(Qt::Key_F3), "Textstelle weitersuchen");
    row("DatumZeit1", "&Datum+Zeit", QKeySequence(), "Datum+Zeit einfügen");
    row("Zeilenumbruch1", "&Zeilenumbruch", QKeySequence(), "Zeilenumbruch");
    row("Sonderzeichen1", "&Sonderzeichen", QKeySequence(), "Sonderzeichen anzeigen?");
    row("Zwischenablage1", "&Zwischenablage", QKeySequence(), "Gesicherte Zwischenablage anzeigen?");
    row("Symbolleisten1", "&Symbolleisten", QKeySequence(), "Symbolleisten anzeigen?");
    row("Statusleiste1", "Statusleiste", QKeySequence(), "Statusleiste anzeigen?");
    row("Rechtschreibung1", "&Rechtschreibprüfung", QKeySequence(), "Rechtschreibung beim Tippen prüfen?");
    row("Hilfe1", "&Hilfe", QKeySequence(Qt::Key_F1), "Hilfe zu Velkor-Edit");
    row("Info1", "&Info...", QKeySequence(Qt::CTRL | Qt::Key_F1), "Programminfo");
}

void tst_DocWindow::menusAsDesigned()
{
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, hint);
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    QAction *a = nullptr;
    // Searches every menu of MainMenu1; if two actions share the name, the last one found is used.
    for (QMenu *m : doc->MainMenu1)
        for (QAction *candidate : m->actions())
            if (candidate->objectName() == item)
                a = candidate;
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut(), shortcut);
    QCOMPARE(HintOf(a), hint);
    QStringList groups;
    // Each entry has the form title/group/hint. The expected list below puts the last menu in
    // group 10 and all the others in group 1.
    for (QMenu *m : doc->MainMenu1)
        groups << m->title() + QLatin1Char('/') + QString::number(GroupOf(m)) + QLatin1Char('/') + HintOf(m->menuAction());
    QCOMPARE(groups, (QStringList{"&Datei/1/Dateioptionen", "&Bearbeiten/1/Bearbeiten-Menü", "&Suchen/1/Suchen-Menü",
                                  "&Einfügen/1/Einfügen-Menü", "&Ansicht/1/Ansicht-Menü", "&?/10/Hilfe"}));
}

void tst_DocWindow::popupMenu()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    QStringList items;
    for (QAction *a : doc->PopupMenu1->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
    QCOMPARE(items, (QStringList{"Rckgnig2=&Rückgänig", "-", "Ausschneiden2=&Ausschneiden", "Kopieren2=&Kopieren",
                                 "Einfgen3=&Einfügen", "Lschen2=&Löschen", "-", "Allesmakieren2=&Alles makieren"}));
    doc->RichEdit1->setPlainText(QStringLiteral("abc"));
    // Select-all covers all 3 characters of "abc", and the delete item then removes the whole
    // selection.
    doc->Allesmakieren2->trigger();
    QCOMPARE(doc->RichEdit1->SelectionLength(), 3);
    doc->Lschen2->trigger();
    QCOMPARE(doc->RichEdit1->GetText(), QString());
}

void tst_DocWindow::newWindowState()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    QCOMPARE(doc->Caption(), QStringLiteral("Unbenannt"));
    QVERIFY(!doc->RichEdit1->PlainText());
    QVERIFY(!doc->RichEdit1->IsModified());
    QVERIFY(doc->RichEdit1->WordWrap());
    QCOMPARE(doc->Label1->text(), QString());
    QCOMPARE(doc->Label2->text(), QString());
    QVERIFY(doc->SubWindow()->isMaximized());
    QCOMPARE(env.frame->ActiveDocument(), doc);
    // Fixed heights: the ruler is 36 and Panel2 is 19.
    QCOMPARE(doc->Ruler->height(), 36);
    QCOMPARE(doc->Panel2->height(), 19);
    for (QAction *a : {doc->Zeilenumbruch1, doc->Sonderzeichen1, doc->Zwischenablage1, doc->Symbolleisten1,
                       doc->Statusleiste1})
        QVERIFY(a->isChecked());

    // "&Neu" of a document's menu makes an independent window.
    doc->Neu1->trigger();
    QCOMPARE(env.frame->DocumentWindows().size(), 2);
    TForm2 *other = env.frame->ActiveDocument();
    QVERIFY(other != doc);
    // The new window is unmodified, so closing it asks nothing and succeeds.
    QVERIFY(other->Close());
    // The closed window is deleted later; flushing the pending deletions lets the list show only
    // doc.
    flushDeletes();
    QCOMPARE(env.frame->DocumentWindows(), QList<TForm2 *>{doc});
}

void tst_DocWindow::commandLine_data()
{
    QTest::addColumn<QString>("argument"); // "@name" = a file made in the temporary folder
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("plainText");
    QTest::addColumn<QString>("text");

    QTest::newRow("letter.rtf") << "@letter.rtf" << true << false << "Hallo fett";
    // Files that fail the extension rule, such as README and x.rtf2, are loaded as plain text,
    // keeping their CRLF line ends in GetText, and get the Courier New font.
    QTest::newRow("notes.txt") << "@notes.txt" << true << true << "Zeile 1\r\nZeile 2";
    QTest::newRow("README") << "@README" << true << true << "Zeile 1\r\nZeile 2";
    QTest::newRow("x.rtf2") << "@x.rtf2" << true << true << "Zeile 1\r\nZeile 2";
    QTest::newRow("missing") << "/nicht/da.txt" << false << false << "";
    // "@" with no name stands for the temporary folder itself, which cannot be loaded and gives
    // the same not-found message as a missing path.
    QTest::newRow("directory") << "@" << false << false << "";
}

void tst_DocWindow::commandLine()
{
    QFETCH(QString, argument);
    QFETCH(bool, loaded);
    QFETCH(bool, plainText);
    QFETCH(QString, text);
    QTemporaryDir dir;
    if (argument.startsWith(QLatin1Char('@'))) {
        const QString name = argument.mid(1);
        if (name.isEmpty())
            argument = dir.path();
        else
            argument = writeFile(dir, name, name.endsWith(QLatin1String(".rtf")) ? kRtf : QByteArray("Zeile 1\r\nZeile 2"));
    }
    // The extra argument after the file name does not affect the results checked below: caption
    // and text come from the first argument.
    FrameEnv env({argument, QStringLiteral("ignored.txt")});
    TForm2 *doc = env.newDocument();
    // The pending name is cleared even after a failure here, unlike the unreadable file in
    // commandLineLoadFailureKeepsItOpen, which stays pending.
    QCOMPARE(env.frame->PendingCommandLineFile(), QString()); // dealt with
    const auto messages = env.dialogs.askedOf("message");
    if (loaded) {
        QVERIFY(messages.isEmpty());
        QCOMPARE(doc->Caption(), argument);
        QCOMPARE(doc->RichEdit1->PlainText(), plainText);
        QCOMPARE(doc->RichEdit1->GetText(), text);
        if (plainText)
            QCOMPARE(doc->RichEdit1->FontName(), QStringLiteral("Courier New"));
        QVERIFY(!doc->RichEdit1->IsModified());
        QCOMPARE(doc->Label2->text(), QString());
    } else {
        QCOMPARE(messages.size(), 1);
        // The not-found message has its own form and a different caption from the read-failure
        // messages checked elsewhere.
        QCOMPARE(messages[0].text, QStringLiteral("Datei ") + argument + QStringLiteral(" nicht gefunden"));
        QCOMPARE(messages[0].caption, QStringLiteral("Velkor-Edit"));
        QCOMPARE(messages[0].icon, MsgIcon::Error);
        QCOMPARE(doc->Caption(), QStringLiteral("Unbenannt"));
        QCOMPARE(doc->RichEdit1->GetText(), QString());
    }
}

void tst_DocWindow::commandLineHandledOnce()
{
    {
        FrameEnv env({QStringLiteral("/nicht/da.txt")});
        env.newDocument();
        env.newDocument();
        // A missing file is reported only once, even when a second window is opened.
        QCOMPARE(env.dialogs.askedOf("message").size(), 1);
    }
    {
        FrameEnv env;
        env.newDocument();
        env.newDocument();
        QVERIFY(env.dialogs.asked.isEmpty());
        QCOMPARE(env.frame->PendingCommandLineFile(), QString());
    }
    // A relative path stays as typed, and saving writes there.
    QTemporaryDir dir;
    // The working folder is switched so the relative name resolves into the temporary folder, and
    // it is switched back before the folder is removed at the end of the function.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    writeFile(dir, QStringLiteral("rel.txt"), "alt");
    {
        FrameEnv env({QStringLiteral("rel.txt")});
        TForm2 *doc = env.newDocument();
        QCOMPARE(doc->Caption(), QStringLiteral("rel.txt"));
        doc->RichEdit1->setPlainText(QStringLiteral("neu"));
        // A titled document saves under its caption with no dialog, so the relative name is
        // written into the current folder.
        doc->Speichern1->trigger();
        QVERIFY(env.dialogs.asked.isEmpty());
    }
    QDir::setCurrent(previous);
    // Read after the inner block has ended and the environment is gone.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("rel.txt"))), QByteArray("neu"));
}

void tst_DocWindow::commandLineLoadFailureKeepsItOpen()
{
    // A regular file that exists but cannot be read.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    if (!QFileInfo(unreadable).isFile())
        QSKIP("no unreadable regular file on this system");
    FrameEnv env({unreadable});
    TForm2 *doc = env.newDocument();
    const auto messages = env.dialogs.askedOf("message");
    if (messages.isEmpty())
        QSKIP("the file could be read here");
    QCOMPARE(messages.size(), 1);
    // A read failure uses a caption with a version suffix and a sentence ending in a period,
    // unlike the not-found message.
    QCOMPARE(messages[0].caption, QStringLiteral("Velkor-Edit 2.0"));
    QVERIFY(messages[0].text.endsWith(QLatin1Char('.')));
    QCOMPARE(env.frame->PendingCommandLineFile(), unreadable); // still to be dealt with
    QCOMPARE(doc->Caption(), QStringLiteral("Unbenannt"));
    env.newDocument(); // tries again
    // Because the name is still pending, each new window tries the file again and reports again.
    QCOMPARE(env.dialogs.askedOf("message").size(), 2);
}

void tst_DocWindow::openAlwaysMakesANewWindow()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("a.RTF"), kRtf);
    FrameEnv env;
    TForm2 *empty = env.newDocument();
    // The answers are used in order: the first by the document's open item, the second by the
    // frame's.
    env.dialogs.fileAnswers = {path, path};
    empty->ffnen1->trigger();
    env.frame->ffnen1->trigger();
    const QList<TForm2 *> docs = env.frame->DocumentWindows();
    // Opening never reuses a window, not even the empty untitled one, so three windows exist.
    QCOMPARE(docs.size(), 3);
    QCOMPARE(docs[0]->Caption(), QStringLiteral("Unbenannt"));
    QCOMPARE(docs[1]->Caption(), path);
    QCOMPARE(docs[2]->Caption(), path);
    // The upper-case ".RTF" extension still loads as rich text.
    QVERIFY(!docs[1]->RichEdit1->PlainText());
    QCOMPARE(env.frame->ActiveDocument(), docs[2]);
    const auto open = env.dialogs.askedOf("open");
    // The filter is made of description|pattern pairs joined by "|".
    QCOMPARE(open[0].file.filter,
             QStringLiteral("Rich-Text-Format (*.RTF)|*.RTF|Textdatei (*.TXT)|*.TXT|Alle Dateien (*.*)|*.*"));
    QCOMPARE(open[0].file.filterIndex, 1);
}

void tst_DocWindow::openFailureLeavesUntitledWindow()
{
    QTemporaryDir dir;
    FrameEnv env;
    env.dialogs.fileAnswers = {dir.path()}; // a folder cannot be loaded
    env.frame->ffnen1->trigger();
    // After the failed load exactly one window exists, and it is still untitled.
    QCOMPARE(env.frame->DocumentWindows().size(), 1);
    QCOMPARE(env.frame->DocumentWindows()[0]->Caption(), QStringLiteral("Unbenannt"));
    const auto messages = env.dialogs.askedOf("message");
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].caption, QStringLiteral("Velkor-Edit 2.0"));
    QCOMPARE(messages[0].icon, MsgIcon::Error);
}

void tst_DocWindow::saveTitled()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("n.txt"), "eins");
    FrameEnv env({path});
    TForm2 *doc = env.newDocument();
    doc->RichEdit1->SelectAll();
    // Replacing the whole text with "eins\nzwei" marks the document modified; on disk the line
    // break becomes "\r\n".
    doc->RichEdit1->InsertPlainText(QStringLiteral("eins\nzwei"));
    QCOMPARE(doc->Label2->text(), QStringLiteral("Geändert"));
    doc->Speichern1->trigger();
    // A titled document is saved in place without any dialog.
    QVERIFY(env.dialogs.asked.isEmpty());
    QCOMPARE(readFile(path), QByteArray("eins\r\nzwei"));
    QVERIFY(!doc->RichEdit1->IsModified());
    QCOMPARE(doc->Label2->text(), QString());
}

void tst_DocWindow::saveUntitledAsksForName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("neu.rtf"));
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    doc->RichEdit1->InsertPlainText(QStringLiteral("x"));
    env.dialogs.fileAnswers = {path};
    doc->Speichern1->trigger();
    QCOMPARE(env.dialogs.askedOf("save").size(), 1);
    QCOMPARE(doc->Caption(), path);
    QVERIFY(readFile(path).startsWith("{\\rtf"));

    // A titled document whose caption is exactly "Unbenannt" also asks.
    doc->SetCaption(QStringLiteral("Unbenannt"));
    doc->Speichern1->trigger();
    QCOMPARE(env.dialogs.askedOf("save").size(), 2);
}

void tst_DocWindow::saveAsKeepsMode_data()
{
    QTest::addColumn<QString>("openedAs");
    QTest::addColumn<QString>("savedAs");
    QTest::addColumn<bool>("writesRtf");
    // Save as keeps the mode the document was loaded in rather than following the target's
    // extension: an RTF document saved as x.txt is still RTF, and a text document saved as y.rtf
    // stays plain.
    QTest::newRow("rtf document as x.txt") << "a.rtf" << "x.txt" << true;
    QTest::newRow("text document as y.rtf") << "a.txt" << "y.rtf" << false;
}

void tst_DocWindow::saveAsKeepsMode()
{
    QFETCH(QString, openedAs);
    QFETCH(QString, savedAs);
    QFETCH(bool, writesRtf);
    QTemporaryDir dir;
    const QString source = writeFile(dir, openedAs, openedAs.endsWith(QLatin1String(".rtf")) ? kRtf : QByteArray("plain"));
    const QString target = dir.filePath(savedAs);
    FrameEnv env({source});
    TForm2 *doc = env.newDocument();
    // Marked modified so the check afterwards shows that saving clears the flag.
    doc->RichEdit1->SetModified(true);
    env.dialogs.fileAnswers = {target};
    doc->Speichernunter1->trigger();
    QCOMPARE(doc->Caption(), target);
    QCOMPARE(readFile(target).startsWith("{\\rtf"), writesRtf);
    QCOMPARE(doc->RichEdit1->PlainText(), !writesRtf);
    QVERIFY(!doc->RichEdit1->IsModified());
}

void tst_DocWindow::saveAsCancelledChangesNothing()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    doc->RichEdit1->InsertPlainText(QStringLiteral("x"));
    // std::nullopt answers the save-as dialog as cancelled.
    env.dialogs.fileAnswers = {std::nullopt};
    doc->Speichernunter1->trigger();
    QCOMPARE(doc->Caption(), QStringLiteral("Unbenannt"));
    QVERIFY(doc->RichEdit1->IsModified());
    QCOMPARE(doc->Label2->text(), QStringLiteral("Geändert"));
    QVERIFY(env.dialogs.askedOf("message").isEmpty());
}

void tst_DocWindow::saveFailureKeepsState()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    doc->RichEdit1->InsertPlainText(QStringLiteral("x"));
    // The folder does not exist, so writing fails with one message and the title, the flag and the
    // marker all stay as they were.
    env.dialogs.fileAnswers = {QStringLiteral("/nicht/da/x.rtf")};
    doc->Speichernunter1->trigger();
    QCOMPARE(env.dialogs.askedOf("message").size(), 1);
    QCOMPARE(doc->Caption(), QStringLiteral("Unbenannt"));
    QVERIFY(doc->RichEdit1->IsModified());
    QCOMPARE(doc->Label2->text(), QStringLiteral("Geändert"));
}

void tst_DocWindow::closePrompt_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("titled");
    QTest::addColumn<int>("answer");       // MsgAnswer
    QTest::addColumn<bool>("saveAsChoice"); // untitled: a name is given in the save-as dialog
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");

    // Stored as int, so the data table needs no metatype for MsgAnswer; it is converted back when
    // the answer is queued.
    const int yes = int(MsgAnswer::Yes), no = int(MsgAnswer::No), cancel = int(MsgAnswer::Cancel);
    // An unchanged document is never prompted, so the queued Cancel goes unused and the window
    // closes.
    QTest::newRow("unchanged") << false << true << cancel << false << true << false;
    QTest::newRow("Ja titled") << true << true << yes << false << true << true;
    QTest::newRow("Nein") << true << true << no << false << true << false;
    QTest::newRow("Abbrechen") << true << true << cancel << false << false << false;
    QTest::newRow("Ja untitled, name given") << true << false << yes << true << true << true;
    // Yes on an untitled document opens save as; cancelling that keeps the window open and writes
    // nothing.
    QTest::newRow("Ja untitled, save-as cancelled") << true << false << yes << false << false << false;
}

void tst_DocWindow::closePrompt()
{
    QFETCH(bool, modified);
    QFETCH(bool, titled);
    QFETCH(int, answer);
    QFETCH(bool, saveAsChoice);
    QFETCH(bool, closes);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.txt"));
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    // Becomes null once the window is deleted, which happens only after flushDeletes.
    QPointer<TForm2> alive(doc);
    if (titled)
        doc->SetCaption(path);
    doc->RichEdit1->setPlainText(QStringLiteral("Inhalt"));
    doc->RichEdit1->SetModified(modified);
    env.dialogs.confirmAnswers = {MsgAnswer(answer)};
    // The file answer is queued in every row, even when no save-as dialog appears.
    env.dialogs.fileAnswers = {saveAsChoice ? std::optional<QString>(path) : std::nullopt};

    const bool closed = doc->Close();
    flushDeletes();
    QCOMPARE(closed, closes);
    QCOMPARE(alive.isNull(), closes);
    const auto confirms = env.dialogs.askedOf("confirm");
    QCOMPARE(confirms.size(), modified ? 1 : 0);
    if (modified)
        QCOMPARE(confirms[0].text, QStringLiteral("Änderungen in ") + (titled ? path : QStringLiteral("Unbenannt"))
                                       + QStringLiteral(" Speichern?"));
    // path is both the titled caption and the save-as choice, so its existence shows whether
    // anything was written.
    QCOMPARE(QFile::exists(path), written);
    if (!closes) {
        QVERIFY(doc->RichEdit1->IsModified());
        QCOMPARE(doc->Caption(), titled ? path : QStringLiteral("Unbenannt"));
    }
}

void tst_DocWindow::closePromptSaveFailureKeepsWindow()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    QPointer<TForm2> alive(doc);
    doc->SetCaption(QStringLiteral("/nicht/da/doc.txt"));
    doc->RichEdit1->InsertPlainText(QStringLiteral("x"));
    // The second Yes answers the same prompt when it comes up again during the frame close below.
    env.dialogs.confirmAnswers = {MsgAnswer::Yes, MsgAnswer::Yes};
    QVERIFY(!doc->Close());
    flushDeletes();
    QVERIFY(alive);
    QCOMPARE(env.dialogs.askedOf("message").size(), 1);
    QVERIFY(doc->RichEdit1->IsModified());

    // Also in the middle of a frame close: the frame stays and writes nothing.
    env.frame->close();
    QVERIFY(env.frame->isVisible());
    QVERIFY(alive);
    // The aborted frame close writes no setting, so this key stays unset.
    QCOMPARE(ReadSetting(QStringLiteral("ExtraCharWidth")), QString());
}

void tst_DocWindow::closeQueryWritesViewValues()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    doc->Sonderzeichen1->setChecked(false);
    doc->Statusleiste1->setChecked(false);
    doc->RichEdit1->InsertPlainText(QStringLiteral("x"));
    env.dialogs.confirmAnswers = {MsgAnswer::Cancel};
    QVERIFY(!doc->Close()); // written even when the close is cancelled
    // Unchecked items are written as "0" and checked ones as "1", for all four view items.
    QCOMPARE(ReadSetting(QStringLiteral("ShowExtraChar")), QStringLiteral("0"));
    QCOMPARE(ReadSetting(QStringLiteral("ShowClipbrd")), QStringLiteral("1"));
    QCOMPARE(ReadSetting(QStringLiteral("ShowToolbars")), QStringLiteral("1"));
    QCOMPARE(ReadSetting(QStringLiteral("ShowStatusBar")), QStringLiteral("0"));
}

void tst_DocWindow::creationReadsViewValues()
{
    WriteSetting(QStringLiteral("ShowExtraChar"), QStringLiteral("0"));
    WriteSetting(QStringLiteral("ShowClipbrd"), QStringLiteral("false"));
    // This key is spelled ShowStatusbar, while closing writes ShowStatusBar; the window still
    // reads 0 and unchecks the status line. "false" for ShowClipbrd still leaves that item
    // checked.
    WriteSetting(QStringLiteral("ShowStatusbar"), QStringLiteral("0"));
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    QVERIFY(!doc->Sonderzeichen1->isChecked());
    QVERIFY(doc->Zwischenablage1->isChecked());
    QVERIFY(doc->Symbolleisten1->isChecked());
    QVERIFY(!doc->Statusleiste1->isChecked());
    QVERIFY(doc->Zeilenumbruch1->isChecked());
}

void tst_DocWindow::caretText()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    doc->RichEdit1->setFocus();
    QTRY_VERIFY(doc->RichEdit1->hasFocus());
    QTest::keyClick(doc->RichEdit1, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(doc->Label1->text(), QStringLiteral(" 1, 1 "));
    QTest::keyClicks(doc->RichEdit1, QStringLiteral("ab"));
    QTest::keyClick(doc->RichEdit1, Qt::Key_Return);
    QTest::keyClicks(doc->RichEdit1, QStringLiteral("cd"));
    QCOMPARE(doc->Label1->text(), QStringLiteral(" 2, 3 "));
    // A mouse click moves the caret but does not update the text.
    doc->RichEdit1->SetSelection(0, 0);
    QCOMPARE(doc->Label1->text(), QStringLiteral(" 2, 3 "));
}

void tst_DocWindow::modifiedMarker()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("m.txt"), "abc");
    FrameEnv env({path});
    TForm2 *doc = env.newDocument();
    QCOMPARE(doc->Label2->text(), QString());
    doc->RichEdit1->setFocus();
    QTRY_VERIFY(doc->RichEdit1->hasFocus());
    QTest::keyClicks(doc->RichEdit1, QStringLiteral("x"));
    QCOMPARE(doc->Label2->text(), QStringLiteral("Geändert"));
    doc->Speichern1->trigger();
    QCOMPARE(doc->Label2->text(), QString());
}

namespace {
QString spokenName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}
} // namespace

// What a screen reader reads from the status line is what it shows. A label
// announces a new text (NameChanged) only while it has no fixed accessible
// name, so neither field may carry one. (The announcement itself cannot be
// observed here: the offscreen platform has no accessibility bridge, and Qt
// hands no events to an update handler without one.)
void tst_DocWindow::statusLineSpoken()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("s.txt"), "abc");
    FrameEnv env({path});
    TForm2 *doc = env.newDocument();
    for (QLabel *field : {doc->Label1, doc->Label2})
        QVERIFY2(field->accessibleName().isEmpty(), qPrintable(field->accessibleName()));

    // Unchanged, no key pressed yet: nothing to hear from either field.
    QCOMPARE(spokenName(doc->Label1), QString());
    QCOMPARE(spokenName(doc->Label2), QString());

    doc->RichEdit1->setFocus();
    QTRY_VERIFY(doc->RichEdit1->hasFocus());
    QTest::keyClick(doc->RichEdit1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(doc->RichEdit1, QStringLiteral("x"));
    QCOMPARE(spokenName(doc->Label1), QStringLiteral(" 1, 5 "));
    QCOMPARE(spokenName(doc->Label2), QStringLiteral("Geändert"));

    doc->Speichern1->trigger();
    QCOMPARE(spokenName(doc->Label2), QString());
    // Saving clears only the modified field; the caret field keeps its last text.
    QCOMPARE(spokenName(doc->Label1), QStringLiteral(" 1, 5 "));
    for (QLabel *field : {doc->Label1, doc->Label2})
        QVERIFY2(field->accessibleName().isEmpty(), qPrintable(field->accessibleName()));
}

void tst_DocWindow::insertLeavesClipboardAlone()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    doc->RichEdit1->setPlainText(QStringLiteral("Hallo Welt"));
    doc->RichEdit1->SetModified(false);
    doc->RichEdit1->SetSelection(6, 4);

    // setMimeData takes ownership of this object. The extra custom format shows whether the whole
    // clipboard content comes back, not just its text.
    auto *data = new QMimeData;
    data->setText(QStringLiteral("vorher"));
    data->setData(QStringLiteral("application/x-velkor-test"), QByteArray("extra"));
    QGuiApplication::clipboard()->setMimeData(data);

    // "Erde" replaces the selected "Welt", and the caret ends after it at 6 + 4 = 10 with nothing
    // selected.
    doc->InsertViaClipboard(QStringLiteral("Erde"));
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("Hallo Erde"));
    QCOMPARE(doc->RichEdit1->SelectionStart(), 10);
    QCOMPARE(doc->RichEdit1->SelectionLength(), 0);
    QVERIFY(doc->RichEdit1->IsModified());
    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(now->text(), QStringLiteral("vorher"));
    QCOMPARE(now->data(QStringLiteral("application/x-velkor-test")), QByteArray("extra"));
    // A single undo takes back the whole insertion.
    doc->RichEdit1->Undo();
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("Hallo Welt"));
}

QTEST_MAIN(tst_DocWindow)
#include "tst_docwindow.moc"
