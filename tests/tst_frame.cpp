// The main frame: menu bar and merging, toolbar routing, hint line, access
// keys, help, splitters, creation steps, window arrangement, close sequence.
#include "frametestenv.h"

#include "widgets/designer.h"
#include "widgets/errordisplay.h"
#include "system/errors.h"
#include "app/help.h"
#include "widgets/richedit.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QTextEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolButton>

class tst_Frame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first slot.
    void initTestCase() { commonInitTestCase(); }
    void init()
    {
        // init runs before every slot, so stored settings and clipboard text from earlier slots
        // cannot reach the next FrameEnv.
        clearSettings();
        QGuiApplication::clipboard()->clear();
    }

    void frameMenuWithoutDocument();
    void menuBarFollowsActiveDocument();
    void mergeGroups_data();
    void mergeGroups();
    void toolbarWithoutDocument_data();
    void toolbarWithoutDocument();
    void toolbarRoutesToActiveDocument();
    void accessibleNames_data();
    void accessibleNames();
    void everyControlHasAnAccessibleName();
    void hintFromControlUnderMouse();
    void hintOnlyOnChangeAndWhileHidden();
    void hintOfHighlightedMenuItems();
    void accessKeysOnFrameControls();
    void f1InOpenMenuAsksForHelpContext();
    void splittersResizePanels();
    void hidingAnAreaGivesRoomToClientArea();
    void creationStepsFromSettings_data();
    void creationStepsFromSettings();
    void clipboardAtStart_data();
    void clipboardAtStart();
    void windowArrangement();
    void f6CyclesThroughTheAreas_data();
    void f6CyclesThroughTheAreas();
    void windowListUnderFenster();
    void ctrlF4ClosesOnlyTheDocument();
    void altF4InDocumentClosesTheProgram();
    void closeSequenceStopsAtFirstRefusal();
    void closeSequenceWritesFrameSettings();
    void errorDisplayShowsMessageWithDot();
    void fileFilterConversion_data();
    void fileFilterConversion();
};

// Flattens a menu into its captions, with separators as "-", so a whole menu can be compared in
// one QCOMPARE.
static QStringList itemCaptions(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

void tst_Frame::frameMenuWithoutDocument()
{
    FrameEnv env;
    // Without a document, the menu bar holds only the frame's three menus.
    QCOMPARE(env.menuBarCaptions(), (QStringList{"&Datei", "&Fenster", "&?"}));
    TForm1 *f = env.frame.get();
    QCOMPARE(itemCaptions(f->Datei1),
             (QStringList{"&Neu", "&Öffnen...", "-", "Drucker &einrichten...", "-", "B&eenden"}));
    QCOMPARE(itemCaptions(f->Fenster1),
             (QStringList{"&Nebeneinander", "&Überlappend", "&Symbole andorden"}));
    QCOMPARE(itemCaptions(f->N3), (QStringList{"&Hilfe", "-", "&Info..."}));
    QCOMPARE(f->Neu1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(f->ffnen1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(f->Beenden1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    QCOMPARE(f->Hilfe1->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(f->Info1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F1));
    QCOMPARE(HintOf(f->Info1), QStringLiteral("Info"));
    // The Fenster menu has help context 9 and merge group 9.
    QCOMPARE(HelpContextOf(f->Fenster1->menuAction()), 9);
    QCOMPARE(GroupOf(f->Fenster1), 9);

    // The three window commands do nothing without document windows.
    f->Nebeneinander1->trigger();
    f->berlappend1->trigger();
    f->Symboleandorden1->trigger();
    // The window commands open no windows and ask nothing.
    QVERIFY(f->DocumentWindows().isEmpty());
    QVERIFY(env.dialogs.asked.isEmpty());
}

void tst_Frame::menuBarFollowsActiveDocument()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    // An open document merges its own menus in: its Datei replaces the frame's, while Fenster
    // stays the frame's.
    QCOMPARE(env.menuBarCaptions(),
             (QStringList{"&Datei", "&Bearbeiten", "&Suchen", "&Einfügen", "&Ansicht", "&Fenster", "&?"}));
    const QList<QAction *> bar = env.frame->menuBar()->actions();
    QVERIFY(bar.contains(doc->Datei1->menuAction()));
    QVERIFY(bar.contains(doc->N4->menuAction()));
    QVERIFY(bar.contains(env.frame->Fenster1->menuAction()));
    QVERIFY(!bar.contains(env.frame->Datei1->menuAction()));

    // A second window brings its own menus; closing both gives the frame's back.
    TForm2 *second = env.newDocument();
    // Only the newest window's menus are on the bar; the first window's Datei is gone.
    QVERIFY(env.frame->menuBar()->actions().contains(second->Datei1->menuAction()));
    QVERIFY(!env.frame->menuBar()->actions().contains(doc->Datei1->menuAction()));
    QVERIFY(second->Close());
    flushDeletes();
    QCOMPARE(env.frame->DocumentWindows().size(), 1);
    // Closing the second window brings back the first window's menus, not the frame's.
    QVERIFY(env.frame->menuBar()->actions().contains(doc->Datei1->menuAction()));
    QVERIFY(doc->Close());
    flushDeletes();
    QVERIFY(env.frame->DocumentWindows().isEmpty());
    // With every window closed, the bar is back to the frame's three menus.
    QCOMPARE(env.menuBarCaptions(), (QStringList{"&Datei", "&Fenster", "&?"}));
}

// Each list gives one merge group per menu. Document menus replace every frame menu of their
// group, and the result is ordered by group, ascending. In row two, group 1 takes d0..d4 instead
// of f0, group 9 keeps f1, and group 10 takes d5 instead of f2. In row three, groups 2, 3, 5 and 7
// give f1, d1, f0, d0.
void tst_Frame::mergeGroups_data()
{
    QTest::addColumn<QList<int>>("frameGroups");
    QTest::addColumn<QList<int>>("documentGroups");
    QTest::addColumn<QStringList>("expected"); // f<i> frame menu i, d<i> document menu i

    QTest::newRow("no document") << QList<int>{1, 9, 10} << QList<int>{} << QStringList{"f0", "f1", "f2"};
    QTest::newRow("program's menus")
        << QList<int>{1, 9, 10} << QList<int>{1, 1, 1, 1, 1, 10}
        << QStringList{"d0", "d1", "d2", "d3", "d4", "f1", "d5"};
    QTest::newRow("ascending order") << QList<int>{5, 2} << QList<int>{7, 3}
                                     << QStringList{"f1", "d1", "f0", "d0"};
    QTest::newRow("all of a group replaced") << QList<int>{1, 1, 2} << QList<int>{1}
                                             << QStringList{"d0", "f2"};
}

void tst_Frame::mergeGroups()
{
    QFETCH(QList<int>, frameGroups);
    QFETCH(QList<int>, documentGroups);
    QFETCH(QStringList, expected);
    QWidget owner;
    QList<QMenu *> frame, document;
    for (int i = 0; i < frameGroups.size(); ++i)
        frame << MakeMenu(&owner, "m", QStringLiteral("f%1").arg(i), {}, frameGroups[i]);
    for (int i = 0; i < documentGroups.size(); ++i)
        document << MakeMenu(&owner, "m", QStringLiteral("d%1").arg(i), {}, documentGroups[i]);
    QStringList got;
    // The merged menus are compared by title, and each title's f or d prefix and index show where
    // the menu came from.
    for (QMenu *m : MergeMenuGroups(frame, document))
        got << m->title();
    QCOMPARE(got, expected);
}

void tst_Frame::toolbarWithoutDocument_data()
{
    QTest::addColumn<QString>("button");
    // Toolbar buttons expected to beep when no document is open.
    for (const char *name : {"RxSpeedButton3", "RxSpeedButton4", "RxSpeedButton5", "RxSpeedButton6",
                             "RxSpeedButton7", "RxSpeedButton8", "RxSpeedButton19"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_Frame::toolbarWithoutDocument()
{
    QFETCH(QString, button);
    FrameEnv env;
    auto *b = env.frame->findChild<QToolButton *>(button);
    QVERIFY(b);
    b->click();
    QCOMPARE(beepCount(), 1);
    QVERIFY(env.dialogs.asked.isEmpty());
    // Each such click beeps once, asks nothing and opens no window.
    QVERIFY(env.frame->DocumentWindows().isEmpty());

    // "&Neu" and "&Öffnen" work without a document and never beep.
    env.frame->RxSpeedButton1->click();
    QCOMPARE(env.frame->DocumentWindows().size(), 1);
    // A nullopt answer makes the open dialog return without a file, so no second window appears.
    env.dialogs.fileAnswers.push_back(std::nullopt);
    env.frame->RxSpeedButton2->click();
    QCOMPARE(env.dialogs.askedOf("open").size(), 1);
    QCOMPARE(env.frame->DocumentWindows().size(), 1);
    // Still a single beep: neither the new button nor the open button added one.
    QCOMPARE(beepCount(), 1);
}

void tst_Frame::accessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // name is the accessible name, and description the accessible description; an empty
    // description skips that check.
    QTest::newRow("caption without the access key") << "RxSpeedButton3" << "Speichern" << "Speichern";
    QTest::newRow("umlaut caption") << "RxSpeedButton5" << "Rückgänig" << "Rückgänig";
    // The caption "F" is the name, while the hint "Fett" becomes the description.
    QTest::newRow("format bar letter") << "RxSpeedButton9" << "F" << "Fett";
    QTest::newRow("picture button: its hint") << "RxSpeedButton14" << "Mitte" << "Mitte";
    QTest::newRow("box without caption") << "ComboBox2" << "Fontgröße" << "Fontgröße";
    QTest::newRow("clipboard panel button") << "RxSpeedButton18" << "Alles Löschen" << "";
}

/// Screen readers (and black-box tests) find each control by its caption,
/// or its hint where it has none, and read the hint as its description.
void tst_Frame::accessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    FrameEnv env;
    auto *w = env.frame->findChild<QWidget *>(control);
    QVERIFY(w);
    QCOMPARE(w->accessibleName(), name);
    if (!description.isEmpty())
        QCOMPARE(w->accessibleDescription(), description);
}

void tst_Frame::everyControlHasAnAccessibleName()
{
    FrameEnv env;
    env.newDocument();
    QStringList unnamed;
    const auto widgets = env.frame->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // The controls checked are buttons, combo boxes, lists, line edits and text edits anywhere
        // under the frame, with a document open.
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                             || qobject_cast<QListWidget *>(w) || qobject_cast<QLineEdit *>(w)
                             || qobject_cast<QTextEdit *>(w);
        // The boxes' own inner line edits speak through their box.
        if (!control || qobject_cast<QComboBox *>(w->parentWidget()) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (w->accessibleName().isEmpty())
            unnamed << w->objectName() + QLatin1Char('(') + QLatin1String(w->metaObject()->className()) + QLatin1Char(')');
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1String(", "))));
}

void tst_Frame::toolbarRoutesToActiveDocument()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    doc->RichEdit1->setPlainText(QStringLiteral("abc"));
    doc->RichEdit1->SetModified(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.rtf"));
    // The queued answer is the path the save dialog returns.
    env.dialogs.fileAnswers.push_back(path);
    env.frame->RxSpeedButton3->click(); // untitled: save as
    QCOMPARE(env.dialogs.askedOf("save").size(), 1);
    // The document takes the saved path as its caption, and the file exists on disk.
    QCOMPARE(doc->Caption(), path);
    QVERIFY(QFile::exists(path));

    doc->RichEdit1->SetSelection(0, 1);
    env.frame->RxSpeedButton6->click(); // cut
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("bc"));
    env.frame->RxSpeedButton5->click(); // undo
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("abc"));
    // No beep: with a document open, the buttons act on it.
    QCOMPARE(beepCount(), 0);
}

void tst_Frame::hintFromControlUnderMouse()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    QTest::mouseMove(env.frame->RxSpeedButton3, QPoint(10, 10));
    // The status text is the hint with a leading space; over the text area, which has no hint, it
    // is a single space. QTRY waits for the update after the mouse move.
    QTRY_COMPARE(env.frame->StatusBar1->SimpleText(), QStringLiteral(" Speichern"));
    QTest::mouseMove(doc->RichEdit1->viewport(), QPoint(30, 30));
    QTRY_COMPARE(env.frame->StatusBar1->SimpleText(), QStringLiteral(" "));
    // The inner line edit of the size box has no hint of its own.
    QTest::mouseMove(ComboBox2(env.frame), QPoint(5, 5));
    QTRY_COMPARE(env.frame->StatusBar1->SimpleText(), QStringLiteral(" Fontgröße"));
}

void tst_Frame::hintOnlyOnChangeAndWhileHidden()
{
    FrameEnv env;
    QSignalSpy changed(env.frame.get(), &TForm1::HintChanged);
    env.frame->SetApplicationHint(QStringLiteral("Neu"));
    env.frame->SetApplicationHint(QStringLiteral("Neu"));
    // Setting the same hint twice emits HintChanged only once.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(env.frame->StatusBar1->SimpleText(), QStringLiteral(" Neu"));
    env.frame->StatusBar1->hide();
    env.frame->SetApplicationHint(QStringLiteral("Öffnen"));
    // A hidden status bar still receives the text.
    QCOMPARE(env.frame->StatusBar1->SimpleText(), QStringLiteral(" Öffnen"));
    env.frame->SetApplicationHint(QString());
    QCOMPARE(env.frame->StatusBar1->SimpleText(), QStringLiteral(" "));
    // The empty hint leaves a single space, and three distinct values give three signals.
    QCOMPARE(changed.size(), 3);
}

void tst_Frame::hintOfHighlightedMenuItems()
{
    FrameEnv env;
    TForm1 *f = env.frame.get();
    f->Fenster1->popup(f->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(f->Fenster1->isVisible());
    // Opening the menu shows the menu's own hint, and highlighting an item replaces it with that
    // item's hint.
    QCOMPARE(f->StatusBar1->SimpleText(), QStringLiteral(" Fenstermenü"));
    f->Fenster1->setActiveAction(f->berlappend1);
    QCOMPARE(f->StatusBar1->SimpleText(), QStringLiteral(" Fenster überlappend"));
    f->Fenster1->close();

    // Items merged from the document window show their hints too.
    TForm2 *doc = env.newDocument();
    doc->Datei1->popup(f->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(doc->Datei1->isVisible());
    doc->Datei1->setActiveAction(doc->Speichernunter1);
    // Items merged in from the document window show their own hints on the frame's status bar.
    QCOMPARE(f->StatusBar1->SimpleText(), QStringLiteral(" Datei speichern unter"));
    doc->Datei1->setActiveAction(doc->N3); // a separator: no hint
    doc->Datei1->close();
}

void tst_Frame::accessKeysOnFrameControls()
{
    FrameEnv env;
    TForm1 *f = env.frame.get();
    Edit1(f)->setFocus();
    QTRY_VERIFY(Edit1(f)->hasFocus());
    // Alt+N from the frame's edit box creates a document.
    QTest::keyClick(Edit1(f), Qt::Key_N, Qt::AltModifier);
    QCOMPARE(f->DocumentWindows().size(), 1);

    // "&Speichern" wins over "&Suchen": with a document the save-as dialog comes.
    ComboBox2(f)->setFocus();
    QTRY_VERIFY(ComboBox2(f)->hasFocus());
    // The key goes to whatever actually holds the focus, which may be a child of the size box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QCOMPARE(env.dialogs.askedOf("save").size(), 1);

    // In a document window the toolbar's access keys do not apply.
    TForm2 *doc = f->DocumentWindows().constFirst();
    doc->RichEdit1->setFocus();
    QTRY_VERIFY(doc->RichEdit1->hasFocus());
    QTest::keyClick(doc->RichEdit1, Qt::Key_N, Qt::AltModifier);
    // Alt+N in the text opens no second window.
    QCOMPARE(f->DocumentWindows().size(), 1);

    // A hidden toolbar gives no access keys.
    f->Panel4->hide();
    Edit1(f)->setFocus();
    QTRY_VERIFY(Edit1(f)->hasFocus());
    QTest::keyClick(Edit1(f), Qt::Key_N, Qt::AltModifier);
    // With Panel4 hidden, Alt+N opens nothing.
    QCOMPARE(f->DocumentWindows().size(), 1);
}

void tst_Frame::f1InOpenMenuAsksForHelpContext()
{
    FrameEnv env;
    TForm1 *f = env.frame.get();
    QList<std::pair<int, int>> requests;
    // The hook records each help request as a (command, data) pair instead of opening help.
    setHelpHook([&](int command, int data) { requests << std::pair{command, data}; });

    f->Hilfe1->trigger();
    QCOMPARE(requests.size(), 1);
    // Hilfe1 asks for the contents, with data 0.
    QCOMPARE(requests.last(), (std::pair{int(HelpContents), 0}));

    f->Fenster1->popup(f->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(f->Fenster1->isVisible());
    f->Fenster1->setActiveAction(f->berlappend1);
    QTest::keyClick(f->Fenster1, Qt::Key_F1);
    QCOMPARE(requests.size(), 2);
    // F1 with an item highlighted in Fenster asks for context 9, the menu's help context, and
    // closes the menu.
    QCOMPARE(requests.last(), (std::pair{int(HelpContext), 9}));
    QTRY_VERIFY(!f->Fenster1->isVisible());

    f->Datei1->popup(f->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(f->Datei1->isVisible());
    f->Datei1->setActiveAction(f->Neu1);
    QTest::keyClick(f->Datei1, Qt::Key_F1);
    QCOMPARE(requests.size(), 3);
    // In Datei, with Neu1 highlighted, the context asked for is 0.
    QCOMPARE(requests.last(), (std::pair{int(HelpContext), 0}));
    // Removes the hook so later slots are unaffected.
    setHelpHook({});
}

void tst_Frame::splittersResizePanels()
{
    FrameEnv env;
    TForm1 *f = env.frame.get();
    f->resize(900, 600);
    // At 900x600, Panel5 starts at its default of 111 pixels.
    QTRY_COMPARE(Panel5(f)->width(), 111);
    const QPoint mid(1, f->RxSplitter1->height() / 2);

    QTest::mousePress(f->RxSplitter1, Qt::LeftButton, {}, mid);
    QTest::mouseMove(f->RxSplitter1, mid + QPoint(50, 0));
    QVERIFY(f->RxSplitter1->LineX() > 0);
    QTest::mouseRelease(f->RxSplitter1, Qt::LeftButton, {}, mid + QPoint(50, 0));
    QCOMPARE(Panel5(f)->width(), 161);
    // During the drag the splitter shows a line (LineX above 0). On release the 50-pixel move goes
    // to Panel5, 111+50=161, and the line is hidden (-1).
    QCOMPARE(f->RxSplitter1->LineX(), -1);

    // The line stops 20 pixels inside the frame's left edge.
    QTRY_COMPARE(f->RxSplitter1->x(), 161);
    QTest::mousePress(f->RxSplitter1, Qt::LeftButton, {}, mid);
    QTest::mouseRelease(f->RxSplitter1, Qt::LeftButton, {}, mid - QPoint(500, 0));
    // A drag 500 pixels to the left from 161 would pass the edge, so Panel5 ends at 20.
    QCOMPARE(Panel5(f)->width(), 20);

    // Dragging the right splitter to the left widens the right panel.
    QTest::mousePress(f->RxSplitter2, Qt::LeftButton, {}, mid);
    QTest::mouseRelease(f->RxSplitter2, Qt::LeftButton, {}, mid - QPoint(30, 0));
    // Panel6 grows from its default 118 by 30, giving 148.
    QCOMPARE(Panel6(f)->width(), 148);
}

void tst_Frame::hidingAnAreaGivesRoomToClientArea()
{
    FrameEnv env;
    TForm1 *f = env.frame.get();
    QTRY_VERIFY(f->ClientArea->width() > 0);
    const int before = f->ClientArea->width();
    Panel5(f)->hide();
    // Hiding Panel5 gives its 111 pixels to the client area, and showing it again takes them back.
    QTRY_COMPARE(f->ClientArea->width(), before + 111);
    Panel5(f)->show();
    QTRY_COMPARE(f->ClientArea->width(), before);
    QVERIFY(Panel5(f)->x() < f->RxSplitter1->x());
    const int clientTop = f->ClientArea->y();
    f->Panel4->hide();
    // Hiding Panel4 moves the client area up by 51 pixels.
    QTRY_COMPARE(f->ClientArea->y(), clientTop - 51);
}

void tst_Frame::creationStepsFromSettings_data()
{
    QTest::addColumn<QStringList>("settings"); // name=value pairs
    QTest::addColumn<int>("panel5Width");
    QTest::addColumn<int>("panel6Width");
    QTest::addColumn<bool>("toolbarsShown");
    QTest::addColumn<QString>("message");

    // Defaults when nothing is stored: 111 and 118, with the toolbars shown.
    QTest::newRow("nothing stored") << QStringList{} << 111 << 118 << true << QString();
    // The $ prefix is read as hexadecimal, so $A0 gives 160.
    QTest::newRow("widths") << QStringList{"ExtraCharWidth=150", "ClipbrdWidth=$A0"} << 150 << 160 << true << QString();
    // An empty value keeps the default, and a leading space is accepted.
    QTest::newRow("empty width") << QStringList{"ExtraCharWidth=", "ClipbrdWidth= 90"} << 111 << 90 << true << QString();
    // Reading stops at the invalid value, so ClipbrdWidth=200 is not applied. The error is shown
    // as one message, and the frame still comes up.
    QTest::newRow("bad width skips the rest")
        << QStringList{"ExtraCharWidth=x", "ClipbrdWidth=200"} << 111 << 118 << true
        << QStringLiteral("'x' ist kein gültiger Integerwert.");
    // Among these values only "0" hides the toolbars; "false" and "1" leave them shown.
    QTest::newRow("toolbars off") << QStringList{"ShowToolbars=0"} << 111 << 118 << false << QString();
    QTest::newRow("toolbars false") << QStringList{"ShowToolbars=false"} << 111 << 118 << true << QString();
    QTest::newRow("toolbars 1") << QStringList{"ShowToolbars=1"} << 111 << 118 << true << QString();
}

void tst_Frame::creationStepsFromSettings()
{
    QFETCH(QStringList, settings);
    QFETCH(int, panel5Width);
    QFETCH(int, panel6Width);
    QFETCH(bool, toolbarsShown);
    QFETCH(QString, message);
    for (const QString &pair : settings) {
        // Each pair is split at its first '=' and stored before the frame is created, so creation
        // reads it.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        WriteSetting(pair.left(eq), pair.mid(eq + 1));
    }
    FrameEnv env;
    QCOMPARE(Panel5(env.frame)->width(), panel5Width);
    QCOMPARE(Panel6(env.frame)->width(), panel6Width);
    QCOMPARE(!env.frame->Panel4->isHidden(), toolbarsShown);
    // Panel4 and Panel8 both follow ShowToolbars.
    QCOMPARE(!Panel8(env.frame)->isHidden(), toolbarsShown);
    const auto messages = env.dialogs.askedOf("message");
    if (message.isEmpty()) {
        QVERIFY(messages.isEmpty());
    } else {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, message);
        QCOMPARE(messages[0].caption, QStringLiteral("Velkor-Edit 2.0"));
        QCOMPARE(messages[0].icon, MsgIcon::Error);
        QVERIFY(env.frame->isVisible());
    }
}

void tst_Frame::clipboardAtStart_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("history");
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("abc") << QStringLiteral("abc") << QStringList{"abc"};
}

void tst_Frame::clipboardAtStart()
{
    QFETCH(QString, clipboard);
    QFETCH(QStringList, history);
    // Set only when non-empty; init has already cleared the clipboard.
    if (!clipboard.isEmpty())
        QGuiApplication::clipboard()->setText(clipboard);
    FrameEnv env;
    // At start Edit1 shows the clipboard text, and non-empty text becomes the only history entry.
    QCOMPARE(Edit1(env.frame)->text(), clipboard);
    QStringList got;
    for (int i = 0; i < TextListBox1(env.frame)->count(); ++i)
        got << TextListBox1(env.frame)->item(i)->text();
    QCOMPARE(got, history);
}

// F6 and Shift+F6 take the keyboard from the document to the special
// characters, the clipboard history and back, passing over hidden panels.
void tst_Frame::f6CyclesThroughTheAreas_data()
{
    QTest::addColumn<bool>("specialShown");
    QTest::addColumn<bool>("historyShown");
    QTest::addColumn<QStringList>("forward"); // where each F6 puts the focus
    QTest::newRow("both panels") << true << true << QStringList{"ListBox1", "TextListBox1", "RichEdit1"};
    QTest::newRow("no special characters") << false << true << QStringList{"TextListBox1", "RichEdit1"};
    QTest::newRow("no panels") << false << false << QStringList{"RichEdit1"};
}

void tst_Frame::f6CyclesThroughTheAreas()
{
    QFETCH(bool, specialShown);
    QFETCH(bool, historyShown);
    QFETCH(QStringList, forward);
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    Panel5(env.frame)->setVisible(specialShown);
    Panel6(env.frame)->setVisible(historyShown);
    doc->RichEdit1->setFocus();
    // The cycle starts from the text.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(doc->RichEdit1));
    const auto focusName = [] {
        QWidget *w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    };
    QStringList seen;
    for (qsizetype i = 0; i < forward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        seen << focusName();
    }
    QCOMPARE(seen, forward);
    // Backwards the same places in the other order, ending in the text.
    QStringList back;
    for (qsizetype i = 0; i < forward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
        back << focusName();
    }
    QStringList expectedBack(forward.crbegin() + 1, forward.crend());
    expectedBack << forward.last();
    // Backwards is forward reversed without its last entry, followed by the text. For ListBox1,
    // TextListBox1, RichEdit1 this gives TextListBox1, ListBox1, RichEdit1.
    QCOMPARE(back, expectedBack);
    // F6 typed nothing into the text.
    QCOMPARE(doc->RichEdit1->GetText(), QString());
}

void tst_Frame::windowArrangement()
{
    FrameEnv env;
    TForm1 *f = env.frame.get();
    env.newDocument();
    env.newDocument();
    f->Nebeneinander1->trigger();
    const QList<QMdiSubWindow *> subs = f->ClientArea->subWindowList(QMdiArea::CreationOrder);
    const int width = f->ClientArea->viewport()->width();
    QCOMPARE(subs[0]->geometry().width(), width);
    // Nebeneinander1 gives both windows the full viewport width and places them one below the
    // other.
    QCOMPARE(subs[1]->geometry().width(), width);
    QCOMPARE(subs[0]->y(), 0);
    QVERIFY(subs[1]->y() >= subs[0]->geometry().bottom());

    f->berlappend1->trigger();
    QVERIFY(subs[0]->pos() != subs[1]->pos());
    // berlappend1 offsets the windows and makes at least one of them narrower than the viewport.
    QVERIFY(subs[0]->width() < width || subs[1]->width() < width);

    subs[0]->showMinimized();
    subs[1]->showMinimized();
    f->Symboleandorden1->trigger();
    QCOMPARE(subs[0]->geometry().bottom(), f->ClientArea->viewport()->rect().bottom());
    QCOMPARE(subs[0]->x(), 0);
    QVERIFY(subs[1]->geometry().bottom() <= f->ClientArea->viewport()->rect().bottom());
    // With both minimized, Symboleandorden1 puts the first at the viewport's bottom-left corner
    // and the second where it does not overlap the first.
    QVERIFY(!subs[0]->geometry().intersects(subs[1]->geometry()));
}

void tst_Frame::windowListUnderFenster()
{
    FrameEnv env;
    TForm1 *f = env.frame.get();
    TForm2 *a = env.newDocument();
    a->SetCaption(QStringLiteral("a.txt"));
    TForm2 *b = env.newDocument();
    b->SetCaption(QStringLiteral("b.txt"));
    f->UpdateWindowMenu();
    const QList<QAction *> list = f->WindowListActions();
    // UpdateWindowMenu gives one numbered entry per window in creation order, and only the active
    // window, b (the last created), is checked.
    QCOMPARE(list.size(), 3); // separator and two windows
    QCOMPARE(list[1]->text(), QStringLiteral("&1 a.txt"));
    QCOMPARE(list[2]->text(), QStringLiteral("&2 b.txt"));
    QVERIFY(!list[1]->isChecked());
    QVERIFY(list[2]->isChecked());
    list[1]->trigger();
    QCOMPARE(f->ActiveDocument(), a);
    // Triggering an entry activates its window and merges that window's menus into the bar.
    QVERIFY(f->menuBar()->actions().contains(a->Datei1->menuAction()));
}

void tst_Frame::ctrlF4ClosesOnlyTheDocument()
{
    FrameEnv env;
    TForm2 *a = env.newDocument();
    TForm2 *b = env.newDocument();
    // QPointer turns null when b is deleted, so the check shows the window was destroyed, not
    // merely hidden.
    QPointer<TForm2> gone(b);
    b->RichEdit1->setFocus();
    QTRY_VERIFY(b->RichEdit1->hasFocus());
    QTest::keyClick(b->RichEdit1, Qt::Key_F4, Qt::ControlModifier);
    flushDeletes();
    QVERIFY(!gone);
    QCOMPARE(env.frame->DocumentWindows(), QList<TForm2 *>{a});
    // Ctrl+F4 in the text closes only b, and the frame stays visible.
    QVERIFY(env.frame->isVisible());

    // Ctrl+F6 moves between the document windows.
    TForm2 *c = env.newDocument();
    c->RichEdit1->setFocus();
    QTRY_VERIFY(c->RichEdit1->hasFocus());
    QTest::keyClick(c->RichEdit1, Qt::Key_F6, Qt::ControlModifier);
    // From c, Ctrl+F6 activates a, the only other window.
    QCOMPARE(env.frame->ActiveDocument(), a);
}

void tst_Frame::altF4InDocumentClosesTheProgram()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    doc->RichEdit1->setFocus();
    QTRY_VERIFY(doc->RichEdit1->hasFocus());
    QTest::keyClick(doc->RichEdit1, Qt::Key_F4, Qt::AltModifier);
    QVERIFY(!env.frame->isVisible());
    // Alt+F4 in a document closes the frame, and ExtraCharWidth is written with its default of
    // 111.
    QCOMPARE(ReadSetting(QStringLiteral("ExtraCharWidth")), QStringLiteral("111"));
}

void tst_Frame::closeSequenceStopsAtFirstRefusal()
{
    FrameEnv env;
    TForm1 *f = env.frame.get();
    QTemporaryDir dir;
    TForm2 *first = env.newDocument();
    TForm2 *second = env.newDocument();
    first->SetCaption(dir.filePath(QStringLiteral("first.txt")));
    second->SetCaption(dir.filePath(QStringLiteral("second.txt")));
    // Both captions point into the temporary directory and both texts are modified, so each window
    // asks whether to save.
    for (TForm2 *d : {first, second}) {
        d->RichEdit1->setPlainText(QStringLiteral("text"));
        d->RichEdit1->SetModified(true);
    }
    // The first window had the focus last, so it is asked first.
    second->RichEdit1->setFocus();
    first->RichEdit1->setFocus();
    QTRY_VERIFY(first->RichEdit1->hasFocus());
    // DocumentsByFocus lists the windows by most recent focus.
    QCOMPARE(f->DocumentsByFocus(), (QList<TForm2 *>{first, second}));

    // Yes saves first; Cancel for second stops the sequence.
    env.dialogs.confirmAnswers = {MsgAnswer::Yes, MsgAnswer::Cancel};
    f->Beenden1->trigger();
    const auto asked = env.dialogs.askedOf("confirm");
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].text, QStringLiteral("Änderungen in ") + first->Caption() + QStringLiteral(" Speichern?"));
    QCOMPARE(asked[1].text, QStringLiteral("Änderungen in ") + second->Caption() + QStringLiteral(" Speichern?"));
    QVERIFY(f->isVisible());
    QCOMPARE(f->DocumentWindows().size(), 2);
    QVERIFY(QFile::exists(first->Caption())); // handled as its answer said
    QVERIFY(!first->RichEdit1->IsModified());
    QVERIFY(second->RichEdit1->IsModified());
    QCOMPARE(ReadSetting(QStringLiteral("ExtraCharWidth")), QString());
    QCOMPARE(ReadSetting(QStringLiteral("ClipbrdWidth")), QString());
    // After the refusal the two widths are not written, while ShowToolbars is.
    QCOMPARE(ReadSetting(QStringLiteral("ShowToolbars")), QStringLiteral("1")); // written even so
}

void tst_Frame::closeSequenceWritesFrameSettings()
{
    FrameEnv env;
    TForm1 *f = env.frame.get();
    TForm2 *a = env.newDocument();
    TForm2 *b = env.newDocument();
    a->Sonderzeichen1->setChecked(false); // asked last: its mark is kept
    b->RichEdit1->setFocus();
    QTRY_VERIFY(b->RichEdit1->hasFocus());
    Panel6(f)->hide();
    Panel5(f)->setFixedWidth(140);
    QVERIFY(f->close());
    QVERIFY(env.dialogs.asked.isEmpty());
    QCOMPARE(ReadSetting(QStringLiteral("ExtraCharWidth")), QStringLiteral("140"));
    // ExtraCharWidth takes Panel5's fixed width of 140, ClipbrdWidth holds 118 although Panel6 is
    // hidden, and ShowExtraChar is 0 from a's unchecked item.
    QCOMPARE(ReadSetting(QStringLiteral("ClipbrdWidth")), QStringLiteral("118"));
    QCOMPARE(ReadSetting(QStringLiteral("ShowExtraChar")), QStringLiteral("0"));
}

void tst_Frame::errorDisplayShowsMessageWithDot()
{
    ScriptedDialogs dialogs;
    setDialogs(&dialogs);
    bool after = false;
    QVERIFY(!runGuarded([&] {
        throw Failure(QStringLiteral("Kann Datei x nicht öffnen"));
        after = true;
    }));
    // runGuarded returns false when a Failure is thrown, and the rest of the lambda does not run;
    // a lambda that returns normally gives true.
    QVERIFY(!after);
    QVERIFY(runGuarded([] {}));
    setDialogs(nullptr);
    QCOMPARE(dialogs.asked.size(), 1);
    QCOMPARE(dialogs.asked[0].text, QStringLiteral("Kann Datei x nicht öffnen."));
    QCOMPARE(dialogs.asked[0].caption, QStringLiteral("Velkor-Edit 2.0"));
    QCOMPARE(dialogs.asked[0].icon, MsgIcon::Error);
    // The message gains a full stop and is shown as an error with an OK button, captioned with the
    // program name.
    QCOMPARE(dialogs.asked[0].buttons, MsgButtons::Ok);
}

void tst_Frame::fileFilterConversion_data()
{
    QTest::addColumn<QString>("pipe");
    QTest::addColumn<QStringList>("qt");
    // Pipe-separated description and pattern pairs become Qt filter strings. Each pattern is kept,
    // and its lower- and upper-case forms are added when they differ: *.RTF adds *.rtf, and *.Asc
    // adds *.asc and *.ASC, while *.* stays alone. A final description with no patterns after it,
    // "B" here, is dropped.
    QTest::newRow("design filter")
        << QStringLiteral("Rich-Text-Format (*.RTF)|*.RTF|Textdatei (*.TXT)|*.TXT|Alle Dateien (*.*)|*.*")
        << QStringList{"Rich-Text-Format (*.RTF *.rtf)", "Textdatei (*.TXT *.txt)", "Alle Dateien (*.*)"};
    QTest::newRow("several patterns") << QStringLiteral("Texte|*.txt;*.Asc")
                                      << QStringList{"Texte (*.txt *.TXT *.Asc *.asc *.ASC)"};
    QTest::newRow("odd count ignores the rest") << QStringLiteral("A|*.a|B") << QStringList{"A (*.a *.A)"};
}

void tst_Frame::fileFilterConversion()
{
    QFETCH(QString, pipe);
    QFETCH(QStringList, qt);
    QCOMPARE(qtFileFilters(pipe), qt);
}

QTEST_MAIN(tst_Frame)
#include "tst_frame.moc"
