// A document window on its own, with a recording host in place of the frame:
// everything the window asks of the frame goes through the host.
#include "document/Unit2.h"
#include "document/documenthost.h"
#include "widgets/beep.h"
#include "widgets/dialogs.h"
#include "widgets/richedit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using Area = DocumentHost::Area;
using Command = DocumentHost::Command;
// Registering Area and Command as metatypes lets QTest::addColumn and QFETCH carry these enums in
// the data tables, and lets QCOMPARE print them.
Q_DECLARE_METATYPE(Area)
Q_DECLARE_METATYPE(Command)

namespace {

// Records each request from the window in public fields instead of acting on it; the tests trigger
// an action and then compare those fields. The answers it gives back come from saveName,
// printAnswer and commandLineFile, which a test sets before triggering.
class RecordingHost : public DocumentHost
{
public:
    QStringList calls;             // everything but the format bar's sync
    QStringList order;             // the clipboard field and the sync, in order
    // Counts ShowSelectionFormat calls; syncAndMouseRelease sets it back to 0 after inserting
    // text, so only the selection change is counted.
    int formatShows = 0;
    QList<std::pair<Area, bool>> areas;
    QList<Command> commands;
    QString saveName;              // empty: the save dialog is cancelled
    bool printAnswer = false;
    QString commandLineFile;
    // Copies the document's FSyncing at the moment ShowSelectionFormat runs, so a test can see the
    // flag was set during the call and compare it with its value afterwards.
    bool syncingDuringShow = false;
    // Only compared by address after the window is deleted; it is never dereferenced.
    TForm2 *destroyed = nullptr;

    // Reads the clipboard when called, so the recorded entry shows what the clipboard held at the
    // moment the window reported the copy or cut.
    void RememberClipboard() override { calls << QStringLiteral("remember:") + QGuiApplication::clipboard()->text(); }
    void ShowClipboardText() override
    {
        calls << QStringLiteral("show");
        order << QStringLiteral("show");
    }
    void ShowArea(Area area, bool visible) override { areas.append({area, visible}); }
    // With saveName empty it returns false and leaves *fileName untouched, which the window sees
    // as a cancelled dialog; the parent widget is ignored.
    bool ExecuteSaveDialog(QWidget *, QString *fileName) override
    {
        calls << QStringLiteral("save dialog");
        if (saveName.isEmpty())
            return false;
        *fileName = saveName;
        return true;
    }
    bool ExecutePrintDialog(QWidget *) override
    {
        calls << QStringLiteral("print dialog");
        // printAnswer starts false, so the print dialog is refused unless a test sets it.
        return printAnswer;
    }
    // Returns the same name until CommandLineFileDone clears it, so a second window sharing this
    // host sees an empty name.
    QString PendingCommandLineFile() const override { return commandLineFile; }
    void CommandLineFileDone() override { commandLineFile.clear(); }
    void RunCommand(Command command) override { commands << command; }
    void ShowSelectionFormat(TForm2 *document) override
    {
        ++formatShows;
        order << QStringLiteral("format");
        syncingDuringShow = document->FSyncing;
    }
    void DocumentWindowDestroyed(TForm2 *document) override { destroyed = document; }
};

} // namespace

class tst_DocumentHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void copyAndCutReachTheHistory_data();
    void copyAndCutReachTheHistory();
    void viewCommandsShowAreas_data();
    void viewCommandsShowAreas();
    void delegatedCommands_data();
    void delegatedCommands();
    void saveAsAsksTheHost();
    void printAsksTheHost();
    void commandLineFileTakenOnce();
    void syncAndMouseRelease();
    void destructionIsReported();
    void withoutAnyHost();

private:
    // Installed globally in initTestCase; tests check that its asked list stays empty to show that
    // no dialog went through it.
    ScriptedDialogs m_dialogs;
};

void tst_DocumentHost::initTestCase()
{
    setDialogs(&m_dialogs);
    // The beep hook is an empty lambda, so any beep during these tests does nothing.
    setBeepHook([] {});
}

void tst_DocumentHost::copyAndCutReachTheHistory_data()
{
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("left");
    // In "Hallo Welt" the selection (6, 4) covers "Welt": copy leaves the whole text, cut leaves
    // "Hallo ".
    QTest::newRow("copy") << false << "Hallo Welt";
    QTest::newRow("cut") << true << "Hallo ";
}

void tst_DocumentHost::copyAndCutReachTheHistory()
{
    QFETCH(bool, cut);
    QFETCH(QString, left);
    RecordingHost host;
    TForm2 doc(nullptr, &host);
    doc.RichEdit1->InsertPlainText(QStringLiteral("Hallo Welt"));
    // Start 6 and length 4 select characters 6 to 9, that is "Welt".
    doc.RichEdit1->SetSelection(6, 4);
    (cut ? doc.Ausschneiden1 : doc.KOpieren1)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Welt"));
    // The history hears of it after the clipboard holds the text.
    QCOMPARE(host.calls, QStringList{QStringLiteral("remember:Welt")});
    QCOMPARE(doc.RichEdit1->GetText(), left);
}

void tst_DocumentHost::viewCommandsShowAreas_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<Area>("area");
    QTest::newRow("special characters") << "Sonderzeichen1" << Area::SpecialCharacters;
    QTest::newRow("clipboard history") << "Zwischenablage1" << Area::ClipboardHistory;
    QTest::newRow("toolbars") << "Symbolleisten1" << Area::Toolbars;
    QTest::newRow("status bar") << "Statusleiste1" << Area::StatusBar;
}

void tst_DocumentHost::viewCommandsShowAreas()
{
    QFETCH(QString, item);
    QFETCH(Area, area);
    RecordingHost host;
    TForm2 doc(nullptr, &host);
    auto *action = doc.findChild<QAction *>(item);
    QVERIFY(action);
    // The second trigger turns the item back on, so the host first hears false and then true for
    // the same area.
    action->trigger(); // checked at creation: the first choice hides
    action->trigger();
    const QList<std::pair<Area, bool>> expected{{area, false}, {area, true}};
    QCOMPARE(host.areas, expected);
}

void tst_DocumentHost::delegatedCommands_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<Command>("command");
    QTest::newRow("new") << "Neu1" << Command::New;
    QTest::newRow("open") << "ffnen1" << Command::Open;
    QTest::newRow("printer set-up") << "Druckereinrichten1" << Command::PrinterSetup;
    QTest::newRow("about") << "Info1" << Command::About;
    QTest::newRow("exit") << "Beenden1" << Command::Exit;
    QTest::newRow("help") << "Hilfe1" << Command::Help;
    QTest::newRow("find") << "Suchen2" << Command::Find;
    QTest::newRow("replace") << "Ersetzen1" << Command::Replace;
    QTest::newRow("find next") << "Weitersuchen1" << Command::FindNext;
}

void tst_DocumentHost::delegatedCommands()
{
    QFETCH(QString, item);
    QFETCH(Command, command);
    RecordingHost host;
    TForm2 doc(nullptr, &host);
    auto *action = doc.findChild<QAction *>(item);
    QVERIFY(action);
    action->trigger();
    // Each item must lead to exactly one delegated command and no other.
    QCOMPARE(host.commands, QList<Command>{command});
}

void tst_DocumentHost::saveAsAsksTheHost()
{
    QTemporaryDir dir;
    RecordingHost host;
    TForm2 doc(nullptr, &host);
    doc.RichEdit1->InsertPlainText(QStringLiteral("Text"));

    // Cancelled: nothing written, the window stays untitled and modified.
    doc.Speichernunter1->trigger();
    // The cancelled dialog is the only request the host saw.
    QCOMPARE(host.calls, QStringList{QStringLiteral("save dialog")});
    QCOMPARE(doc.Caption(), QStringLiteral("Unbenannt"));
    QVERIFY(doc.RichEdit1->IsModified());

    // Second attempt: the host now answers with a name inside the temporary folder.
    host.saveName = dir.filePath(QStringLiteral("neu.rtf"));
    doc.Speichernunter1->trigger();
    QCOMPARE(doc.Caption(), host.saveName);
    QVERIFY(!doc.RichEdit1->IsModified());
    // The modified marker is cleared after a successful save.
    QCOMPARE(doc.Label2->text(), QString());
    QFile saved(host.saveName);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file is written as RTF.
    QVERIFY(saved.readAll().startsWith("{\\rtf1"));
}

void tst_DocumentHost::printAsksTheHost()
{
    RecordingHost host;
    TForm2 doc(nullptr, &host);
    doc.Drucken1->trigger(); // refused: nothing is printed
    QCOMPARE(host.calls, QStringList{QStringLiteral("print dialog")});
    // Refusing in the host must not fall back to the global scripted dialogs.
    QVERIFY(m_dialogs.asked.isEmpty());
}

void tst_DocumentHost::commandLineFileTakenOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("start.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("vom Start");
    f.close();
    RecordingHost host;
    host.commandLineFile = path;
    TForm2 first(nullptr, &host);
    // FormCreate is called by hand; the first window loads the pending file and the host's
    // CommandLineFileDone clears the name, so the second window stays untitled.
    first.FormCreate();
    QCOMPARE(first.Caption(), path);
    QCOMPARE(first.RichEdit1->GetText(), QStringLiteral("vom Start"));
    TForm2 second(nullptr, &host);
    second.FormCreate();
    QCOMPARE(second.Caption(), QStringLiteral("Unbenannt"));
}

void tst_DocumentHost::syncAndMouseRelease()
{
    RecordingHost host;
    TForm2 doc(nullptr, &host);
    doc.RichEdit1->InsertPlainText(QStringLiteral("abc"));
    // The insertion may already have caused syncs, so only the following selection change is
    // counted.
    host.formatShows = 0;
    doc.RichEdit1->SetSelection(1, 1); // a selection change syncs
    QCOMPARE(host.formatShows, 1);
    QVERIFY(host.syncingDuringShow);
    // The flag is reset once the sync is over.
    QVERIFY(!doc.FSyncing);
    // The window is sized and shown so the click at (5, 5) lands inside the viewport and the mouse
    // events are delivered.
    doc.resize(300, 200);
    doc.show();
    // Cleared so that only what the click causes is compared.
    host.order.clear();
    QTest::mouseClick(doc.RichEdit1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // The release syncs, then shows the clipboard's text.
    QVERIFY(host.order.size() >= 2);
    // Only the last two entries are checked, because the press may already have caused an earlier
    // sync.
    QCOMPARE(host.order.mid(host.order.size() - 2), (QStringList{QStringLiteral("format"), QStringLiteral("show")}));
}

void tst_DocumentHost::destructionIsReported()
{
    RecordingHost host;
    auto *doc = new TForm2(nullptr, &host);
    delete doc;
    // doc is dangling here; only the pointer value is compared.
    QCOMPARE(host.destroyed, doc);
}

void tst_DocumentHost::withoutAnyHost()
{
    // No frame anywhere: the commands that reached into it do nothing.
    TForm2 doc;
    doc.RichEdit1->InsertPlainText(QStringLiteral("Hallo"));
    doc.RichEdit1->SelectAll();
    doc.KOpieren1->trigger();
    doc.Ausschneiden1->trigger();
    doc.Sonderzeichen1->trigger();
    doc.Speichernunter1->trigger();
    doc.Drucken1->trigger();
    doc.Neu1->trigger();
    // Even without a host, cut still removed the selected text; Neu1 and the save and print items
    // changed nothing.
    QCOMPARE(doc.RichEdit1->GetText(), QString());
    QCOMPARE(doc.Caption(), QStringLiteral("Unbenannt"));
    QVERIFY(m_dialogs.asked.isEmpty());
}

QTEST_MAIN(tst_DocumentHost)
#include "tst_documenthost.moc"
