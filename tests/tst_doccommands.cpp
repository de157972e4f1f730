// The document window's commands: editing with the clipboard history,
// keyboard shortcuts in the text, view toggles, word wrap, printing, date and
// time, and the commands handed to the frame.
#include "toolrequired.h"
#include "app/Unit1.h"
#include "document/Unit2.h"
#include "document/datetimetext.h"
#include "system/apptitle.h"
#include "widgets/beep.h"
#include "widgets/dialogs.h"
#include "app/help.h"
#include "widgets/printdialogs.h"
#include "widgets/richedit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

/// Scripted dialogs whose printer set-up chooses a PDF file, as a user
/// choosing "print to file" would.
class PdfChoosingDialogs : public ScriptedDialogs
{
public:
    // Output file that an accepted printer set-up points the printer at; tests set it before
    // triggering set-up.
    QString pdfPath;
    // Keeps the base class's scripted answer and, only when it accepts, makes the printer write
    // PDF to pdfPath, so later print jobs land in a file the test can check.
    bool printerSetupDialog(QWidget *parent, QPrinter *printer) override
    {
        const bool ok = ScriptedDialogs::printerSetupDialog(parent, printer);
        if (ok) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdfPath);
        }
        return ok;
    }
};

/// A shown and active frame with one document window and scripted dialogs.
struct Env
{
    // Installed with setDialogs before the frame is built, so dialogs opened while the frame
    // starts up already go to the script.
    PdfChoosingDialogs dialogs;
    // Owned here so the destructor can delete the frame while the scripted dialogs are still
    // installed.
    std::unique_ptr<TForm1> frame;
    // First document window, created once the frame is shown and active.
    TForm2 *doc = nullptr;

    // The order matters: dialogs first, then FormCreate with no command-line arguments, then show
    // and wait for activation, so the document window opens in an active frame; a frame that fails
    // to activate only warns and leaves the verdict to the later checks.
    Env()
    {
        setDialogs(&dialogs);
        frame = std::make_unique<TForm1>();
        frame->SetCommandLineArguments({});
        frame->FormCreate();
        frame->show();
        if (!QTest::qWaitForWindowActive(frame.get()))
            qWarning("the frame did not become active");
        doc = frame->CreateDocumentWindow();
        // Lets queued activation and layout events run before the test uses the document.
        QCoreApplication::processEvents();
    }
    // Deletes the frame first, while the scripted dialogs are still in place, and only then clears
    // the global hook so the next test starts without it.
    ~Env()
    {
        frame.reset();
        setDialogs(nullptr);
    }
    // Counts entries in the frame's clipboard history list, looked up by object name on each call.
    int historyCount() const { return frame->findChild<QListWidget *>(QStringLiteral("TextListBox1"))->count(); }
    // Counts entries equal to the text, so a test can tell a new entry from a duplicate that was
    // already there; each match adds the comparison's bool as 1.
    int historyCountOf(const QString &text) const
    {
        int n = 0;
        for (int i = 0; i < frame->findChild<QListWidget *>(QStringLiteral("TextListBox1"))->count(); ++i)
            n += frame->findChild<QListWidget *>(QStringLiteral("TextListBox1"))->item(i)->text() == text;
        return n;
    }
};

// The settings file lives in the generic config location under a fixed folder and the application
// title, so it depends on setApplicationTitle having run.
QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Velkor-Software/") + applicationTitle() + QStringLiteral(".ini");
}

// A missing file yields a fixed marker, so two reads of a missing file compare equal, while a file
// that appears in between differs.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

/// Records the order in which widgets are shown and hidden.
class ShowHideLog : public QObject
{
public:
    QStringList events;
    // Records only ShowToParent and HideToParent, which fire when a widget's own visibility is
    // set, and lets every event through.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent)
            events << QStringLiteral("show ") + watched->objectName();
        else if (event->type() == QEvent::HideToParent)
            events << QStringLiteral("hide ") + watched->objectName();
        return false;
    }
};

// Runs a poppler tool; empty when it is missing or fails.
QString popplerOutput(const QString &tool, const QStringList &arguments)
{
    QProcess p;
    p.start(tool, arguments);
    // Waits at most 20 seconds; a timeout, a crash or a nonzero exit all give an empty string,
    // which the callers' contains checks then fail on.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class tst_DocCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void cutCopyRememberClipboard_data();
    void cutCopyRememberClipboard();
    void toolbarAndContextMenuReachTheHandlers_data();
    void toolbarAndContextMenuReachTheHandlers();
    void editKeysInTheTextRunTheMenu_data();
    void editKeysInTheTextRunTheMenu();
    void deleteAndSelectAll();
    void viewTogglesFollowTheMark_data();
    void viewTogglesFollowTheMark();
    void markThatDisagreesWithThePanel();
    void toolbarsHideAndShowInOrder();
    void wordWrapKeepsTextFormatAndModified_data();
    void wordWrapKeepsTextFormatAndModified();
    void dateAndTimeReplacesTheSelection();
    void printUntitledToPdf();
    void printCancelledPrintsNothing();
    void printerSetupChoosesThePrinterLaterJobsUse();
    void printWithoutAnyPrinterShowsTheError();
    void realPrintDialogsOfferPdf_data();
    void realPrintDialogsOfferPdf();
    void delegationsRunTheFrameCommands();
};

void tst_DocCommands::initTestCase()
{
    // Never touch the real settings, also when run by hand.
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
        QStandardPaths::setTestModeEnabled(true);
    // The title names the settings file and is the caption expected on message boxes in
    // printWithoutAnyPrinterShowsTheError.
    setApplicationTitle(QStringLiteral("Velkor-Edit 2.0"));
    // Closing the frame in one test must not end the application before the remaining tests run.
    QApplication::setQuitOnLastWindowClosed(false);
    // A no-op beep hook keeps tests silent.
    setBeepHook([] {});
}

void tst_DocCommands::init()
{
    // Each test starts without a settings file and with an empty clipboard.
    QFile::remove(settingsFile());
    QGuiApplication::clipboard()->clear();
    // The shared printer keeps its state between tests, so each test resets it to PDF with no
    // output file; printing then works only where a test chooses a file.
    QPrinter &printer = RichEdit::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString());
}

// --- cut and copy --------------------------------------------------------------------

void tst_DocCommands::cutCopyRememberClipboard_data()
{
    QTest::addColumn<QString>("command");   // object name of the menu item
    QTest::addColumn<QString>("clipboard"); // before the command
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("remembered"); // the text the history receives
    QTest::addColumn<QString>("textAfter");

    // Copy remembers the selected text; with nothing selected it remembers what the clipboard
    // already held, even when that is empty.
    QTest::newRow("copy selection") << "KOpieren1" << "alt" << 6 << 4 << "Welt" << "Hallo Welt";
    QTest::newRow("copy empty selection") << "KOpieren1" << "alt" << 3 << 0 << "alt" << "Hallo Welt";
    QTest::newRow("copy empty, clipboard empty") << "KOpieren1" << "" << 3 << 0 << "" << "Hallo Welt";
    // Cut with an empty selection leaves the text alone but still adds the old clipboard text to
    // the history.
    QTest::newRow("cut selection") << "Ausschneiden1" << "alt" << 6 << 4 << "Welt" << "Hallo ";
    QTest::newRow("cut empty selection") << "Ausschneiden1" << "alt" << 0 << 0 << "alt" << "Hallo Welt";
}

void tst_DocCommands::cutCopyRememberClipboard()
{
    QFETCH(QString, command);
    QFETCH(QString, clipboard);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, remembered);
    QFETCH(QString, textAfter);

    Env env;
    env.doc->RichEdit1->setPlainText(QStringLiteral("Hallo Welt"));
    // An empty column leaves the clipboard as init() cleared it, rather than setting an empty
    // string.
    if (!clipboard.isEmpty())
        QGuiApplication::clipboard()->setText(clipboard);
    env.doc->RichEdit1->SetSelection(selStart, selLength);
    // Counts are taken before the command, so the checks hold whatever the history held already.
    const int before = env.historyCount();
    const int sameBefore = env.historyCountOf(remembered);

    env.doc->findChild<QAction *>(command)->trigger();

    // Exactly one new entry, and it is the expected text, even when that text was already in the
    // list.
    QCOMPARE(env.historyCount(), before + 1);
    QCOMPARE(env.historyCountOf(remembered), sameBefore + 1);
    QCOMPARE(QGuiApplication::clipboard()->text(), remembered);
    QCOMPARE(env.doc->RichEdit1->GetText(), textAfter);
}

void tst_DocCommands::toolbarAndContextMenuReachTheHandlers_data()
{
    QTest::addColumn<QString>("how"); // a frame toolbar button or a context menu item
    QTest::addColumn<int>("historyAdded");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("clipboardAfter");

    // The active document holds "Hallo Welt" with "!" typed after it and
    // "Hallo" selected; the clipboard holds "Zwischen".
    QTest::newRow("toolbar undo") << "RxSpeedButton5" << 0 << "Hallo Welt" << "Zwischen";
    // Cut and copy add one history entry each; undo, paste and delete add none and leave the
    // clipboard as it was.
    QTest::newRow("toolbar cut") << "RxSpeedButton6" << 1 << " Welt!" << "Hallo";
    QTest::newRow("toolbar copy") << "RxSpeedButton7" << 1 << "Hallo Welt!" << "Hallo";
    QTest::newRow("toolbar paste") << "RxSpeedButton8" << 0 << "Zwischen Welt!" << "Zwischen";
    // Names without a matching frame tool button are taken as actions of the active window's
    // context menu.
    QTest::newRow("context undo") << "Rckgnig2" << 0 << "Hallo Welt" << "Zwischen";
    QTest::newRow("context cut") << "Ausschneiden2" << 1 << " Welt!" << "Hallo";
    QTest::newRow("context copy") << "Kopieren2" << 1 << "Hallo Welt!" << "Hallo";
    QTest::newRow("context paste") << "Einfgen3" << 0 << "Zwischen Welt!" << "Zwischen";
    QTest::newRow("context delete") << "Lschen2" << 0 << " Welt!" << "Zwischen";
}

void tst_DocCommands::toolbarAndContextMenuReachTheHandlers()
{
    QFETCH(QString, how);
    QFETCH(int, historyAdded);
    QFETCH(QString, textAfter);
    QFETCH(QString, clipboardAfter);

    Env env;
    // An older window with its own selection: commands must act on the active window only, which
    // the last check shows by finding this text unchanged.
    TForm2 *other = env.doc;
    other->RichEdit1->setPlainText(QStringLiteral("anderes"));
    other->RichEdit1->SetSelection(0, 7);
    TForm2 *active = env.frame->CreateDocumentWindow();
    QCoreApplication::processEvents();
    // The newly created window must be the active one before any command runs.
    QCOMPARE(env.frame->ActiveDocument(), active);
    RichEdit *edit = active->RichEdit1;
    edit->setPlainText(QStringLiteral("Hallo Welt"));
    edit->SetSelection(10, 0);
    edit->setFocus();
    // One typed character gives undo something to take back, leaving the original text.
    QTest::keyClick(edit, Qt::Key_Exclam, Qt::NoModifier);
    edit->SetSelection(0, 5);
    QGuiApplication::clipboard()->setText(QStringLiteral("Zwischen"));
    const int before = env.historyCount();

    // A name that is not a frame tool button is looked up as an action of the active window.
    if (auto *button = env.frame->findChild<QToolButton *>(how))
        button->click();
    else
        active->findChild<QAction *>(how)->trigger();

    QCOMPARE(edit->GetText(), textAfter);
    QCOMPARE(env.historyCount(), before + historyAdded);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    QCOMPARE(other->RichEdit1->GetText(), QStringLiteral("anderes"));
}

// --- keys in the text -----------------------------------------------------------------

void tst_DocCommands::editKeysInTheTextRunTheMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<int>("historyAdded");
    QTest::addColumn<QString>("clipboardAfter");

    // Text "Hallo Welt"; the clipboard holds "Zwischen" before each key.
    QTest::newRow("Ctrl+C copies into the history")
        << int(Qt::Key_C) << 6 << 4 << "Hallo Welt" << 1 << "Welt";
    // Without a selection Ctrl+C still adds the clipboard's current text to the history.
    QTest::newRow("Ctrl+C without selection still remembers")
        << int(Qt::Key_C) << 2 << 0 << "Hallo Welt" << 1 << "Zwischen";
    QTest::newRow("Ctrl+X cuts into the history")
        << int(Qt::Key_X) << 0 << 6 << "Welt" << 1 << "Hallo ";
    QTest::newRow("Ctrl+V pastes") << int(Qt::Key_V) << 6 << 4 << "Hallo Zwischen" << 0 << "Zwischen";
    QTest::newRow("Ctrl+Del clears the selection")
        << int(Qt::Key_Delete) << 2 << 3 << "Ha Welt" << 0 << "Zwischen";
    // With nothing selected, Ctrl+Del leaves the text as it was instead of deleting a word.
    QTest::newRow("Ctrl+Del without selection deletes no word")
        << int(Qt::Key_Delete) << 6 << 0 << "Hallo Welt" << 0 << "Zwischen";
}

void tst_DocCommands::editKeysInTheTextRunTheMenu()
{
    QFETCH(int, key);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, textAfter);
    QFETCH(int, historyAdded);
    QFETCH(QString, clipboardAfter);

    Env env;
    RichEdit *edit = env.doc->RichEdit1;
    edit->setPlainText(QStringLiteral("Hallo Welt"));
    QGuiApplication::clipboard()->setText(QStringLiteral("Zwischen"));
    edit->setFocus();
    // Shortcuts reach the text only while it has focus, so wait until it does.
    QTRY_VERIFY(edit->hasFocus());
    edit->SetSelection(selStart, selLength);
    const int before = env.historyCount();

    // Control is the modifier in every row; the key column picks the command.
    QTest::keyClick(edit, Qt::Key(key), Qt::ControlModifier);

    QCOMPARE(edit->GetText(), textAfter);
    QCOMPARE(env.historyCount(), before + historyAdded);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
}

void tst_DocCommands::deleteAndSelectAll()
{
    Env env;
    RichEdit *edit = env.doc->RichEdit1;
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // Types the text as key events and checks that it arrived before the shortcuts run.
    QTest::keyClicks(edit, QStringLiteral("eins zwei"));
    QCOMPARE(edit->GetText(), QStringLiteral("eins zwei"));

    // Ctrl+A through the menu item selects everything; Löschen empties it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // 9 is the length of the typed text, so the whole text is selected.
    QCOMPARE(edit->SelectionStart(), 0);
    QCOMPARE(edit->SelectionLength(), 9);
    env.doc->Lschen2->trigger();
    QCOMPARE(edit->GetText(), QString());

    // Ctrl+Z takes the deletion back.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->GetText(), QStringLiteral("eins zwei"));

    // Nothing selected: Löschen does nothing.
    edit->SetSelection(4, 0);
    // Lschen1, a different action from the Lschen2 used above, must also leave the text alone when
    // nothing is selected.
    env.doc->Lschen1->trigger();
    QCOMPARE(edit->GetText(), QStringLiteral("eins zwei"));
}

// --- view toggles ---------------------------------------------------------------------

void tst_DocCommands::viewTogglesFollowTheMark_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("areas");
    // Each menu item toggles the listed frame widgets; Symbolleisten covers two panels.
    QTest::newRow("Sonderzeichen") << "Sonderzeichen1" << QStringList{"Panel5"};
    QTest::newRow("Zwischenablage") << "Zwischenablage1" << QStringList{"Panel6"};
    QTest::newRow("Symbolleisten") << "Symbolleisten1" << QStringList{"Panel4", "Panel8"};
    QTest::newRow("Statusleiste") << "Statusleiste1" << QStringList{"StatusBar1"};
}

void tst_DocCommands::viewTogglesFollowTheMark()
{
    QFETCH(QString, item);
    QFETCH(QStringList, areas);

    Env env;
    // A second window shows that marks are per window: its mark stays set while the first window
    // toggles.
    TForm2 *other = env.frame->CreateDocumentWindow();
    QAction *mark = env.doc->findChild<QAction *>(item);
    QAction *otherMark = other->findChild<QAction *>(item);
    QList<QWidget *> widgets;
    for (const QString &name : areas)
        widgets << env.frame->findChild<QWidget *>(name);
    // Settings bytes are read before toggling, so the test can show that view toggles are not
    // saved.
    const QByteArray settingsBefore = fileBytes(settingsFile());

    QVERIFY(mark->isChecked());
    // Each trigger flips the mark and the areas' hidden state together.
    mark->trigger();
    QVERIFY(!mark->isChecked());
    for (QWidget *w : widgets)
        QVERIFY2(w->isHidden(), qPrintable(w->objectName()));

    mark->trigger();
    QVERIFY(mark->isChecked());
    for (QWidget *w : widgets)
        QVERIFY2(!w->isHidden(), qPrintable(w->objectName()));

    QVERIFY(otherMark->isChecked());
    // Toggling neither writes, changes nor deletes the settings file.
    QCOMPARE(fileBytes(settingsFile()), settingsBefore);
}

// Each window keeps its own mark, so one window's mark can stay set after another window hid the
// panel; a trigger there first only clears the mark, and the next one shows the panel.
void tst_DocCommands::markThatDisagreesWithThePanel()
{
    Env env;
    TForm2 *second = env.frame->CreateDocumentWindow();
    QWidget *panel = env.frame->findChild<QWidget *>(QStringLiteral("Panel5"));

    // The first window hides the panel; the second window's mark stays set.
    env.doc->Sonderzeichen1->trigger();
    QVERIFY(panel->isHidden());
    QVERIFY(second->Sonderzeichen1->isChecked());

    // First click in the second window: the mark clears, nothing visible happens.
    second->Sonderzeichen1->trigger();
    QVERIFY(!second->Sonderzeichen1->isChecked());
    QVERIFY(panel->isHidden());

    // Second click: the mark is set and the panel shows.
    second->Sonderzeichen1->trigger();
    QVERIFY(second->Sonderzeichen1->isChecked());
    QVERIFY(!panel->isHidden());
    QVERIFY(!env.doc->Sonderzeichen1->isChecked());
}

void tst_DocCommands::toolbarsHideAndShowInOrder()
{
    Env env;
    ShowHideLog log;
    // Both toolbars report to one log, so the order of their hide and show events can be compared.
    env.frame->Panel4->installEventFilter(&log);
    env.frame->findChild<QWidget *>(QStringLiteral("Panel8"))->installEventFilter(&log);

    env.doc->Symbolleisten1->trigger();
    env.doc->Symbolleisten1->trigger();
    // Both triggers run before the comparison: hiding goes Panel4 then Panel8, and showing goes
    // the other way.
    QCOMPARE(log.events, (QStringList{"hide Panel4", "hide Panel8", "show Panel8", "show Panel4"}));

    // After showing, the main toolbar stands above the format bar, at the top.
    QTRY_VERIFY(env.frame->Panel4->isVisible() && env.frame->findChild<QWidget *>(QStringLiteral("Panel8"))->isVisible());
    // Activating the layout updates geometry now, so the y positions reflect the shown state.
    env.frame->centralWidget()->layout()->activate();
    QCOMPARE(env.frame->Panel4->y(), 0);
    // Panel8 starts on the first row below Panel4; geometry().bottom() is inclusive, hence the +
    // 1.
    QCOMPARE(env.frame->findChild<QWidget *>(QStringLiteral("Panel8"))->y(), env.frame->Panel4->geometry().bottom() + 1);
}

// --- word wrap ------------------------------------------------------------------------

void tst_DocCommands::wordWrapKeepsTextFormatAndModified_data()
{
    QTest::addColumn<bool>("modified");
    QTest::newRow("changed document") << true;
    QTest::newRow("unchanged document") << false;
}

void tst_DocCommands::wordWrapKeepsTextFormatAndModified()
{
    QFETCH(bool, modified);
    Env env;
    RichEdit *edit = env.doc->RichEdit1;
    edit->setFocus();
    // Typed so the text has a real format to change; the first four characters are then made bold.
    QTest::keyClicks(edit, QStringLiteral("fett und normal"));
    edit->SetSelection(0, 4);
    CharFormat bold = edit->SelectionFormat();
    bold.style = CharFormat::Bold;
    edit->SetSelectionFormat(bold, RichEdit::FStyle);
    // The modified flag is forced after the edits so the row decides it, and the label is
    // refreshed to match.
    edit->SetModified(modified);
    env.doc->ShowModifiedState();
    const QString label = modified ? QStringLiteral("Geändert") : QString();
    QCOMPARE(env.doc->Label2->text(), label);

    // Wrap starts on, so the first trigger turns it off and the second turns it back on.
    env.doc->Zeilenumbruch1->trigger();
    QVERIFY(!env.doc->Zeilenumbruch1->isChecked());
    QVERIFY(!edit->WordWrap());
    env.doc->Zeilenumbruch1->trigger();
    QVERIFY(env.doc->Zeilenumbruch1->isChecked());
    QVERIFY(edit->WordWrap());

    // After both toggles the text, the bold and plain runs, the modified flag and the label must
    // all be as before.
    QCOMPARE(edit->GetText(), QStringLiteral("fett und normal"));
    edit->SetSelection(0, 4);
    QCOMPARE(edit->SelectionFormat().style, int(CharFormat::Bold));
    edit->SetSelection(5, 3);
    QCOMPARE(edit->SelectionFormat().style, 0);
    QCOMPARE(edit->IsModified(), modified);
    QCOMPARE(env.doc->Label2->text(), label);
}

// --- date and time --------------------------------------------------------------------

void tst_DocCommands::dateAndTimeReplacesTheSelection()
{
    Env env;
    RichEdit *edit = env.doc->RichEdit1;
    edit->setPlainText(QStringLiteral("Am XX fertig"));
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    // Selects XX at offsets 3 and 4 so the inserted text replaces it.
    edit->SetSelection(3, 2);

    // The clock may move between the two readings, so either formatted text is accepted.
    const QString earliest = DateTimeText(QDateTime::currentDateTime(), SystemRegionalFormat());
    env.doc->DatumZeit1->trigger();
    const QString latest = DateTimeText(QDateTime::currentDateTime(), SystemRegionalFormat());

    const QString text = edit->GetText();
    QVERIFY2(text == QStringLiteral("Am ") + earliest + QStringLiteral(" fertig")
                 || text == QStringLiteral("Am ") + latest + QStringLiteral(" fertig"),
             qPrintable(text));
    // The insertion must leave the clipboard untouched.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
    QVERIFY(edit->IsModified());
}

// --- printing -------------------------------------------------------------------------

void tst_DocCommands::printUntitledToPdf()
{
    // Without both tools the PDF cannot be inspected, so the test stops through
    // VELKOR_REQUIRE_TOOL.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        VELKOR_REQUIRE_TOOL("pdfinfo and pdftotext (poppler-utils) are needed");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("druck.pdf"));
    // The output file is set on the shared printer before Env is built, so the script only has to
    // accept the print dialog.
    RichEdit::currentPrinter().setOutputFileName(pdf);

    Env env;
    env.doc->RichEdit1->setPlainText(QStringLiteral("Erste Zeile\nZweite Zeile mit Umlauten äöü"));
    // An untitled document's caption becomes the PDF title, which pdfinfo reports below.
    QCOMPARE(env.doc->Caption(), QStringLiteral("Unbenannt"));
    env.dialogs.printAnswers = {true};
    env.doc->Drucken1->trigger();

    // Exactly one print dialog and no message box, so printing did not report a failure.
    QCOMPARE(env.dialogs.askedOf(QStringLiteral("print")).size(), 1);
    QVERIFY(env.dialogs.askedOf(QStringLiteral("message")).isEmpty());
    QVERIFY(QFile::exists(pdf));
    const QString info = popplerOutput(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("^Title:\\s+Unbenannt$"),
                                              QRegularExpression::MultilineOption)),
             qPrintable(info));
    const QString text = popplerOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("Erste Zeile")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Zweite Zeile mit Umlauten äöü")), qPrintable(text));
}

void tst_DocCommands::printCancelledPrintsNothing()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("nie.pdf"));
    RichEdit::currentPrinter().setOutputFileName(pdf);
    Env env;
    env.doc->RichEdit1->setPlainText(QStringLiteral("Text"));
    // The print dialog is refused, so no file may appear even though an output file is set.
    env.dialogs.printAnswers = {false};
    env.doc->Drucken1->trigger();
    QCOMPARE(env.dialogs.askedOf(QStringLiteral("print")).size(), 1);
    QVERIFY(!QFile::exists(pdf));
}

void tst_DocCommands::printerSetupChoosesThePrinterLaterJobsUse()
{
    QTemporaryDir dir;
    Env env;
    env.doc->RichEdit1->setPlainText(QStringLiteral("Text"));

    // The document menu's set-up, then its print command.
    env.dialogs.pdfPath = dir.filePath(QStringLiteral("menu.pdf"));
    // Two answers: the set-up dialog and the print dialog that follows both accept.
    env.dialogs.printAnswers = {true, true};
    env.doc->Druckereinrichten1->trigger();
    QCOMPARE(env.dialogs.askedOf(QStringLiteral("printerSetup")).size(), 1);
    env.doc->Drucken1->trigger();
    QVERIFY(QFile::exists(env.dialogs.pdfPath));

    // The frame's set-up, then the toolbar's print button (no dialog).
    env.dialogs.pdfPath = dir.filePath(QStringLiteral("frame.pdf"));
    // Only the frame's set-up dialog takes an answer here.
    env.dialogs.printAnswers = {true};
    env.frame->Druckereinrichten1->trigger();
    env.frame->RxSpeedButton4->click();
    QVERIFY(QFile::exists(env.dialogs.pdfPath));
    // The count stays at one: the toolbar button prints to the chosen printer without a print
    // dialog.
    QCOMPARE(env.dialogs.askedOf(QStringLiteral("print")).size(), 1);
}

void tst_DocCommands::printWithoutAnyPrinterShowsTheError()
{
    // No printer and no output file chosen: nothing can print.
    Env env;
    env.doc->RichEdit1->setPlainText(QStringLiteral("Text"));
    env.dialogs.printAnswers = {true};
    env.doc->Drucken1->trigger();

    // Exactly one message, beginning with "Kein Drucker", ending with a full stop, with the
    // application title as caption and the error icon.
    const QList<ScriptedDialogs::Message> shown = env.dialogs.askedOf(QStringLiteral("message"));
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.startsWith(QStringLiteral("Kein Drucker")), qPrintable(shown.first().text));
    QVERIFY(shown.first().text.endsWith(u'.'));
    QCOMPARE(shown.first().caption, QStringLiteral("Velkor-Edit 2.0"));
    QCOMPARE(shown.first().icon, MsgIcon::Error);
}

// The real dialogs, looked at through the widget names of Qt's own print
// dialog. Without a CUPS printer, printing into a PDF file is all there is.
void tst_DocCommands::realPrintDialogsOfferPdf_data()
{
    QTest::addColumn<bool>("setup");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("okText");
    // Title and OK text are checked only for the set-up dialog.
    QTest::newRow("print dialog") << false << QString() << QString();
    QTest::newRow("printer set-up") << true << "Drucker einrichten" << "OK";
}

void tst_DocCommands::realPrintDialogsOfferPdf()
{
    QFETCH(bool, setup);
    QFETCH(QString, title);
    QFETCH(QString, okText);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("gewählt.pdf"));
    // A fresh printer rather than the shared one, so the result shows only what the dialog chose.
    QPrinter printer;
    QStringList printers;
    QString seenTitle, seenOk;
    // Both start true, so a widget that cannot be found fails the later checks that it is hidden.
    bool rangeShown = true, selectionShown = true;

    // Queued with zero delay so it runs inside the modal dialog's event loop once exec has
    // started; it reads the dialog and then closes it.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seenTitle = dialog->windowTitle();
        if (auto *box = dialog->findChild<QComboBox *>(QStringLiteral("printers")))
            for (int i = 0; i < box->count(); ++i)
                printers << box->itemText(i);
        if (auto *range = dialog->findChild<QWidget *>(QStringLiteral("gbPrintRange")))
            rangeShown = range->isVisibleTo(dialog);
        if (auto *selection = dialog->findChild<QWidget *>(QStringLiteral("printSelection")))
            selectionShown = selection->isVisibleTo(dialog);
        // Enters the file name so that accepting leaves the printer writing PDF to that path.
        if (auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
            file->setText(pdf);
        QPushButton *ok = nullptr;
        // Takes the OK button of the first button box that has one; with none, the dialog is
        // rejected and accepted ends up false.
        for (auto *buttons : dialog->findChildren<QDialogButtonBox *>())
            if (!ok)
                ok = buttons->button(QDialogButtonBox::Ok);
        if (ok) {
            seenOk = ok->text();
            ok->click();
        } else {
            dialog->reject();
        }
    });
    const bool accepted = setup ? execPrinterSetupDialog(nullptr, &printer)
                                : execPrintDialog(nullptr, &printer);

    // Exactly one listed printer has PDF in its name.
    QVERIFY2(printers.filter(QStringLiteral("PDF")).size() == 1, qPrintable(printers.join(u'|')));
    QVERIFY(!rangeShown);
    QVERIFY(!selectionShown);
    if (!title.isEmpty())
        QCOMPARE(seenTitle, title);
    if (!okText.isEmpty())
        QCOMPARE(seenOk, okText);
    QVERIFY(accepted);
    QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(printer.outputFileName(), pdf);
}

// --- delegations ----------------------------------------------------------------------

void tst_DocCommands::delegationsRunTheFrameCommands()
{
    Env env;
    QList<QPair<int, int>> help;
    // The hook records help requests instead of opening help, and is cleared right after so later
    // code sees no hook.
    setHelpHook([&](int command, int data) { help << qMakePair(command, data); });
    env.doc->Hilfe1->trigger();
    setHelpHook({});
    // Hilfe asks for the contents page with data 0.
    QCOMPARE(help, (QList<QPair<int, int>>{{HelpContents, 0}}));

    const int windows = env.frame->DocumentWindows().size();
    env.doc->ffnen1->trigger(); // the scripted open dialog cancels
    // The open dialog is asked once and, being cancelled, adds no window.
    QCOMPARE(env.dialogs.askedOf(QStringLiteral("open")).size(), 1);
    QCOMPARE(env.frame->DocumentWindows().size(), windows);

    // Beenden closes the whole frame after asking the (unchanged) documents.
    env.doc->Beenden1->trigger();
    // Closing may be deferred, so wait until the frame is hidden; unchanged documents need no
    // confirmation.
    QTRY_VERIFY(!env.frame->isVisible());
    QVERIFY(env.dialogs.askedOf(QStringLiteral("confirm")).isEmpty());
}

QTEST_MAIN(tst_DocCommands)
#include "tst_doccommands.moc"
