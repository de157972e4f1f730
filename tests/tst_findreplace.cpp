// The find and replace commands on the frame: the two dialogs, their options,
// F3, the replace and replace-all buttons, the active document, the message
// and the beep.
#include "frametestenv.h"

#include "search/finddialogs.h"
#include "widgets/richedit.h"
#include "search/findreplace.h"
#include "widgets/busy.h"

#include <QCheckBox>
#include <QCursor>
#include <QScopeGuard>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

// Registers TFindOptions as a metatype, so that QTest::addColumn<TFindOptions> and QFETCH can
// carry the option flags in the rows of the data-driven tests.
Q_DECLARE_METATYPE(TFindOptions)

namespace {

/// Puts `text` ("\n" between paragraphs) into the document, nothing changed,
/// the caret at `caret`.
void setText(TForm2 *doc, const QString &text, int caret = 0)
{
    doc->RichEdit1->setPlainText(text);
    // Clears the modified flag after filling, so a test can compare IsModified() with whether the
    // search or replace itself changed the text; otherwise the fill would already count as a
    // change.
    doc->RichEdit1->SetModified(false);
    // A zero-length selection only places the caret, and searches start from there; e.g. caret 11
    // in "cat dog cat" is the end, so an upward search first meets the "cat" at 8.
    doc->RichEdit1->SetSelection(caret, 0);
}

// The selection as one value, so a single QCOMPARE checks the start and the length together and
// prints both on failure.
struct Selection
{
    int start;
    int length;
    // The defaulted comparison compares start and length member by member.
    bool operator==(const Selection &) const = default;
};

Selection selectionOf(TForm2 *doc)
{
    return {doc->RichEdit1->SelectionStart(), doc->RichEdit1->SelectionLength()};
}

// Lives in the same namespace as Selection, so QCOMPARE finds it by argument-dependent lookup and
// prints a mismatch as e.g. "[8, +3]"; the returned char buffer is freed by QTest.
char *toString(const Selection &s)
{
    return QTest::toString(QStringLiteral("[%1, +%2]").arg(s.start).arg(s.length));
}

} // namespace

// Each private slot is one test run by QTEST_MAIN. Every test builds its own FrameEnv, so frames,
// documents and dialogs are fresh each time.
class tst_FindReplace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { commonInitTestCase(); }
    // Runs before every test, so no test sees settings left behind by the one before it.
    void init() { clearSettings(); }

    void dialogOptionsPerButton_data();
    void dialogOptionsPerButton();
    void dialogsAtStart();
    void dialogFieldsHoldOneLineOf255();
    void showingBringsOpenDialogToFront();
    void dialogReopensWhereItWasClosed();
    void toolbarButtonOpensFindDialog();
    void findButtonSearchesActiveDocument();
    void replaceButtonStepByStep();
    void replaceButtonIgnoresCaseOfSelection();
    void replaceAll_data();
    void replaceAll();
    void replaceAllShowsItsProgress();
    void replaceIsOneUndoStep_data();
    void replaceIsOneUndoStep();
    void findNextInReplaceDialog();
    void f3RepeatsFindDialogSearch();
    void f3BeforeAnySearch();
    void secondDocumentActive();
    void noDocumentBeeps();
    void failureInHandlerIsShown();
};

// Each row: which dialog, the direction, the two boxes, the button pressed,
// and the options the event then carries.
void tst_FindReplace::dialogOptionsPerButton_data()
{
    QTest::addColumn<bool>("replaceDialog");
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<QString>("button");
    QTest::addColumn<TFindOptions>("expected");

    // Row one: find dialog, Down, no boxes gives frDown | frFindNext. Row two: Up leaves frDown
    // out. The replace-dialog rows pass Up, yet still expect frDown, because that dialog has no
    // direction buttons.
    QTest::newRow("find down") << false << true << false << false << "FindNextButton" << (frDown | frFindNext);
    QTest::newRow("find up, case, word") << false << false << true << true << "FindNextButton"
                                         << (frMatchCase | frWholeWord | frFindNext);
    QTest::newRow("replace: find next") << true << false << true << false << "FindNextButton"
                                        << (frDown | frMatchCase | frFindNext);
    QTest::newRow("replace button") << true << false << false << true << "ReplaceButton"
                                    << (frDown | frWholeWord | frReplace);
    QTest::newRow("replace all button") << true << false << true << true << "ReplaceAllButton"
                                        << (frDown | frMatchCase | frWholeWord | frReplaceAll);
}

void tst_FindReplace::dialogOptionsPerButton()
{
    QFETCH(bool, replaceDialog);
    QFETCH(bool, down);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(QString, button);
    QFETCH(TFindOptions, expected);

    FrameEnv env;
    TFindDialog *dialog = replaceDialog ? env.frame->ReplaceDialog1 : env.frame->FindDialog1;
    QVERIFY(dialog);
    dialog->SetFindText(QStringLiteral("x"));
    // The options of an earlier press are not carried over.
    dialog->SetOptions(frDown | frMatchCase | frWholeWord | frFindNext | frReplace | frReplaceAll);
    // Only the find dialog has direction buttons (dialogsAtStart checks this), so for
    // replace-dialog rows the `down` column is skipped here.
    if (dialog->DownButton)
        (down ? dialog->DownButton : dialog->UpButton)->setChecked(true);
    dialog->MatchCaseBox->setChecked(matchCase);
    dialog->WholeWordBox->setChecked(wholeWord);
    // The button is looked up by its objectName, taken from the row's `button` column.
    auto *b = dialog->findChild<QPushButton *>(button);
    QVERIFY(b);
    b->click();
    QCOMPARE(dialog->Options(), expected);
}

void tst_FindReplace::dialogsAtStart()
{
    FrameEnv env;
    TFindDialog *find = env.frame->FindDialog1;
    TReplaceDialog *replace = env.frame->ReplaceDialog1;
    QCOMPARE(find->objectName(), QStringLiteral("FindDialog1"));
    QCOMPARE(replace->objectName(), QStringLiteral("ReplaceDialog1"));
    QCOMPARE(find->FindText(), QString());
    QCOMPARE(replace->FindText(), QString());
    QCOMPARE(replace->ReplaceText(), QString());
    // Both dialogs start searching downwards with no other option set.
    QCOMPARE(find->Options(), TFindOptions(frDown));
    QCOMPARE(replace->Options(), TFindOptions(frDown));
    QVERIFY(find->DownButton->isChecked());
    QVERIFY(!find->MatchCaseBox->isChecked() && !find->WholeWordBox->isChecked());
    QVERIFY(!find->isVisible() && !replace->isVisible());
    QVERIFY(!find->isModal() && !replace->isModal());
    // The replace dialog offers no direction; neither has a help button.
    QVERIFY(!replace->DirectionGroup && !replace->findChild<QRadioButton *>());
    QVERIFY(!find->ReplaceEdit && !find->ReplaceButton);
    // Their title bars offer only closing: no help, minimize, maximize or
    // full-screen button.
    const Qt::WindowFlags wanted = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    const Qt::WindowFlags unwanted = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowFullscreenButtonHint | Qt::WindowContextHelpButtonHint;
    // Both dialogs go through one loop as QDialog, so the window-flag checks are the same for
    // each.
    for (QDialog *dialog : {static_cast<QDialog *>(find), static_cast<QDialog *>(replace)}) {
        QCOMPARE(dialog->windowType(), Qt::Dialog);
        // Masking with `wanted` checks that all three hints are present, whatever other flags are
        // also set.
        QCOMPARE(dialog->windowFlags() & wanted, wanted);
        // Masking with `unwanted` must give no flags at all, so not one of these title-bar buttons
        // is offered.
        QCOMPARE(dialog->windowFlags() & unwanted, Qt::WindowFlags());
    }
    QVERIFY(find->FindNextButton->isDefault());
    QVERIFY(replace->FindNextButton->isDefault());
    // Nothing to search for yet: the search buttons wait for a text.
    QVERIFY(!replace->ReplaceAllButton->isEnabled());
    // Setting the text from code, not only typing it, enables the buttons.
    replace->SetFindText(QStringLiteral("a"));
    QVERIFY(replace->ReplaceAllButton->isEnabled() && replace->ReplaceButton->isEnabled());
    QVERIFY(replace->FindNextButton->isEnabled());
}

void tst_FindReplace::dialogFieldsHoldOneLineOf255()
{
    FrameEnv env;
    TReplaceDialog *replace = env.frame->ReplaceDialog1;
    // 300 characters go in and 255 are kept, so the field's length limit also applies to text set
    // from code.
    replace->SetFindText(QString(300, QLatin1Char('x')));
    QCOMPARE(replace->FindText().size(), 255);
    replace->FindEdit->clear();
    // Only the first line of inserted text is kept, whether the lines are split by "\r\n" (here)
    // or by "\n" (the replace field below).
    replace->FindEdit->insert(QStringLiteral("erste\r\nzweite"));
    QCOMPARE(replace->FindText(), QStringLiteral("erste"));
    replace->ReplaceEdit->insert(QStringLiteral("a\nb"));
    QCOMPARE(replace->ReplaceText(), QStringLiteral("a"));
}

void tst_FindReplace::showingBringsOpenDialogToFront()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    // The document's search action opens the frame's find dialog; the same dialog object serves
    // every document.
    doc->Suchen2->trigger();
    TFindDialog *find = env.frame->FindDialog1;
    QVERIFY(find->isVisible());
    find->SetFindText(QStringLiteral("Text"));
    doc->Suchen2->trigger(); // again: the same window, its text kept
    QVERIFY(find->isVisible());
    QCOMPARE(find->FindText(), QStringLiteral("Text"));
    // Counts visible top-level windows titled "Suchen": exactly one shows that the second trigger
    // raised the existing dialog and did not create another.
    int findDialogs = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        findDialogs += w->isVisible() && w->windowTitle() == QStringLiteral("Suchen");
    QCOMPARE(findDialogs, 1);

    // The replace action opens the replace dialog without closing the find dialog.
    doc->Ersetzen1->trigger();
    QVERIFY(env.frame->ReplaceDialog1->isVisible());
    QVERIFY(find->isVisible()); // both may be open at once
    // Closing keeps texts and options for the next opening.
    find->MatchCaseBox->setChecked(true);
    find->ClickFindNext();
    find->CloseDialog();
    QVERIFY(!find->isVisible());
    doc->Suchen2->trigger();
    QVERIFY(find->isVisible());
    // After closing and reopening, both the find text and the match-case box set before closing
    // are still there.
    QCOMPARE(find->FindText(), QStringLiteral("Text"));
    QVERIFY(find->MatchCaseBox->isChecked());
}

void tst_FindReplace::dialogReopensWhereItWasClosed()
{
    FrameEnv env;
    TFindDialog *find = env.frame->FindDialog1;
    find->Execute();
    QVERIFY(QTest::qWaitForWindowExposed(find));
    // The dialog is moved away from where the window system first put it, so a reopening at the
    // default place would fail the last compare.
    const QPoint where = find->pos() + QPoint(37, 23);
    find->move(where);
    // QTRY_COMPARE waits, because the window system may apply the move only later.
    QTRY_COMPARE(find->pos(), where);
    find->CloseDialog();
    find->move(0, 0); // wherever the window system might put it meanwhile
    find->Execute();
    QVERIFY(QTest::qWaitForWindowExposed(find));
    // Execute restores the position it had at closing, not the (0, 0) set while it was hidden.
    QCOMPARE(find->pos(), where);
}

void tst_FindReplace::toolbarButtonOpensFindDialog()
{
    FrameEnv env;
    env.newDocument();
    // With a document open the toolbar button opens the dialog and does not beep; noDocumentBeeps
    // shows the same button beeping with no document.
    env.frame->RxSpeedButton19->click();
    QVERIFY(env.frame->FindDialog1->isVisible());
    QCOMPARE(beepCount(), 0);
}

void tst_FindReplace::findButtonSearchesActiveDocument()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    setText(doc, QStringLiteral("cat dog cat"), 11);
    TFindDialog *find = env.frame->FindDialog1;
    find->Execute();
    // Match case is off, so "CAT" matches each lowercase "cat".
    find->SetFindText(QStringLiteral("CAT"));
    find->UpButton->setChecked(true);
    // Searching up from the caret at 11 selects the "cat" at 8..11.
    find->ClickFindNext();
    QCOMPARE(selectionOf(doc), (Selection{8, 3}));
    // The next search upward starts before the selection at 8 and finds the "cat" at 0.
    find->ClickFindNext();
    QCOMPARE(selectionOf(doc), (Selection{0, 3}));
    QVERIFY(env.dialogs.asked.isEmpty());
    // Nothing lies above 0, so this press should bring up the end-of-search message.
    find->ClickFindNext(); // nothing more: the message, the selection stays
    QCOMPARE(env.dialogs.askedOf(QStringLiteral("message")).size(), 1);
    // The list was empty before, so its first entry is the message from this search.
    const ScriptedDialogs::Message m = env.dialogs.asked.constFirst();
    QCOMPARE(m.text, QStringLiteral("Suche beendet"));
    QCOMPARE(m.caption, QStringLiteral("Velkor-Edit 2.0"));
    QCOMPARE(m.icon, MsgIcon::None);
    QCOMPARE(m.buttons, MsgButtons::Ok);
    QCOMPARE(selectionOf(doc), (Selection{0, 3}));
    QVERIFY(find->isVisible());
    // Match case now: "CAT" is nowhere.
    doc->RichEdit1->SetSelection(0, 0);
    find->DownButton->setChecked(true);
    find->MatchCaseBox->setChecked(true);
    find->ClickFindNext();
    QCOMPARE(env.dialogs.askedOf(QStringLiteral("message")).size(), 2);
    QCOMPARE(selectionOf(doc), (Selection{0, 0}));
}

// "a a a", a by b, caret at 0: the first press only selects the first a;
// each further press replaces the selected one and selects the next; the
// press that replaces the last one says that the search has ended.
void tst_FindReplace::replaceButtonStepByStep()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    setText(doc, QStringLiteral("a a a"));
    TReplaceDialog *replace = env.frame->ReplaceDialog1;
    replace->SetFindText(QStringLiteral("a"));
    replace->SetReplaceText(QStringLiteral("b"));
    // frReplace without frReplaceAll picks the single-replace path, one match per OnReplace.
    replace->SetOptions(frDown | frReplace);

    // For each of the four presses, the expected text and selection afterwards. After the last
    // press all three a's are replaced and the caret sits at the end, 5.
    const struct
    {
        const char *text;
        Selection selection;
    } after[] = {{"a a a", {0, 1}}, {"b a a", {2, 1}}, {"b b a", {4, 1}}, {"b b b", {5, 0}}};
    for (int press = 0; press < 4; ++press) {
        // The dialog's OnReplace signal is emitted directly with the options set above, without
        // clicking a button.
        Q_EMIT env.frame->ReplaceDialog1->OnReplace();
        QCOMPARE(doc->RichEdit1->GetText(), QString::fromUtf8(after[press].text));
        QCOMPARE(selectionOf(doc), after[press].selection);
        // The message appears only on the fourth press (index 3), the one that finds nothing after
        // the replacement.
        QCOMPARE(env.dialogs.askedOf(QStringLiteral("message")).size(), press == 3 ? 1 : 0);
    }
    QCOMPARE(env.dialogs.asked.constFirst().text, QStringLiteral("Suche beendet"));
    // setText cleared the modified flag, so this shows the replacements set it.
    QVERIFY(doc->RichEdit1->IsModified());
}

void tst_FindReplace::replaceButtonIgnoresCaseOfSelection()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    setText(doc, QStringLiteral("Foo FOO foo"));
    doc->RichEdit1->SetSelection(0, 3);
    TReplaceDialog *replace = env.frame->ReplaceDialog1;
    replace->Execute();
    replace->SetFindText(QStringLiteral("foo"));
    replace->SetReplaceText(QStringLiteral("bar"));
    replace->MatchCaseBox->setChecked(true);
    replace->ClickReplace();
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("bar FOO foo"));
    QCOMPARE(selectionOf(doc), (Selection{8, 3})); // the next "foo" in exactly that case
    // No message, because a further match was found.
    QVERIFY(env.dialogs.asked.isEmpty());
}

// Each row: the document, the caret, find and replace text, options, and the
// text afterwards; replace-all never shows a message.
void tst_FindReplace::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<QString>("replaceText");
    QTest::addColumn<TFindOptions>("options");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caretAfter");

    // Replace-all searching down; each row adds only what it needs to this.
    const TFindOptions all = frDown | frReplaceAll;
    // From caret 3 in "a a a a", only the a's at 4 and 6 are replaced, giving "a a b b"; the caret
    // ends at the text's end, 7.
    QTest::newRow("from the middle") << "a a a a" << 3 << "a" << "b" << all << "a a b b" << 7;
    // Inserted text is not searched again: each of the 3 a's becomes "aa", giving 6 a's, not an
    // endless loop.
    QTest::newRow("a by aa in aaa") << "aaa" << 0 << "a" << "aa" << all << "aaaaaa" << 6;
    // No match: the text is unchanged, the caret stays at 0, and IsModified() stays false.
    QTest::newRow("no match") << "abc" << 0 << "x" << "y" << all << "abc" << 0;
    // Whole words, any case: "Haustür" is skipped. GetText returns "\r\n" between paragraphs, and
    // the caret after is the end of that text: 4 + 2 + 7 + 1 + 4 = 18.
    QTest::newRow("whole words over lines") << "Haus\nHaustür Haus" << 0 << "haus" << "Heim" << (all | frWholeWord)
                                            << "Heim\r\nHaustür Heim" << 18;
}

void tst_FindReplace::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, findText);
    QFETCH(QString, replaceText);
    QFETCH(TFindOptions, options);
    QFETCH(QString, expected);
    QFETCH(int, caretAfter);

    FrameEnv env;
    TForm2 *doc = env.newDocument();
    setText(doc, text, caret);
    TReplaceDialog *replace = env.frame->ReplaceDialog1;
    replace->SetFindText(findText);
    replace->SetReplaceText(replaceText);
    replace->SetOptions(options);
    Q_EMIT env.frame->ReplaceDialog1->OnReplace();
    QCOMPARE(doc->RichEdit1->GetText(), expected);
    QCOMPARE(selectionOf(doc), (Selection{caretAfter, 0}));
    // Modified exactly when the text changed; the "no match" row expects false.
    QCOMPARE(doc->RichEdit1->IsModified(), expected != text);
    QVERIFY(env.dialogs.asked.isEmpty());
}

namespace {
/// Passes the progress on to the frame's status line and notes what the
/// line shows then, and whether the busy cursor is up.
struct StatusLineWatch : BusyIndicator
{
    // The indicator that was installed before. Each call is passed on to it, so the frame's status
    // line still shows the progress, and the test restores it at the end.
    BusyIndicator *frames;
    TStatusBar *bar;
    QStringList shown;
    bool alwaysBusy = true;
    void ShowProgress(const QString &what, int percent) override
    {
        frames->ShowProgress(what, percent);
        // Reads the status bar right after each forwarded step, so `shown` holds what the user saw
        // at every step.
        shown << bar->ShownText();
        const QCursor *cursor = QGuiApplication::overrideCursor();
        // Stays true only if every progress call ran while the application's override cursor was
        // the wait cursor.
        alwaysBusy = alwaysBusy && cursor && cursor->shape() == Qt::WaitCursor;
    }
    void ClearProgress() override { frames->ClearProgress(); }
};
} // namespace

void tst_FindReplace::replaceAllShowsItsProgress()
{
    // Replace-all of many matches in the frame: the busy cursor while it
    // runs, its progress in the status line, and the hint back afterwards.
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    // 5000 copies of "ab " give 5000 matches, enough for several progress steps.
    setText(doc, QStringLiteral("ab ").repeated(5000));
    env.frame->SetApplicationHint(QStringLiteral("Ersetzen"));
    // The status bar shows the hint with a leading blank; the last compare expects this same text
    // back.
    QCOMPARE(env.frame->StatusBar1->ShownText(), QStringLiteral(" Ersetzen"));
    StatusLineWatch watch;
    watch.frames = busyIndicator();
    watch.bar = env.frame->StatusBar1;
    QVERIFY(watch.frames);
    setBusyIndicator(&watch);
    // With no delay, progress is reported from the first step; the guard below restores the
    // indicator and sets the delay back to 1000, even when a compare fails and returns early.
    BusyOperation::SetProgressDelay(0);
    const auto restore = qScopeGuard([&watch] {
        setBusyIndicator(watch.frames);
        BusyOperation::SetProgressDelay(1000);
    });
    TReplaceDialog *replace = env.frame->ReplaceDialog1;
    replace->SetFindText(QStringLiteral("ab"));
    replace->SetReplaceText(QStringLiteral("x"));
    replace->SetOptions(frDown | frReplaceAll);
    Q_EMIT replace->OnReplace();
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("x ").repeated(5000));
    // Five progress reports in rising order, the last at 100 %.
    QCOMPARE(watch.shown, (QStringList{QStringLiteral(" Alle ersetzen: 20 %"), QStringLiteral(" Alle ersetzen: 40 %"),
                                       QStringLiteral(" Alle ersetzen: 61 %"), QStringLiteral(" Alle ersetzen: 81 %"),
                                       QStringLiteral(" Alle ersetzen: 100 %")}));
    QVERIFY(watch.alwaysBusy);
    QCOMPARE(env.frame->StatusBar1->ShownText(), QStringLiteral(" Ersetzen"));
    // No override cursor is left once replace-all has finished.
    QVERIFY(!QGuiApplication::overrideCursor());
}

// Each replace and each replace-all is one undo step; the typing before it
// stays in the history.
void tst_FindReplace::replaceIsOneUndoStep_data()
{
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<TFindOptions>("options");
    QTest::addColumn<QString>("replaced");

    // Replace-all from the caret at 0 replaces both "abc", giving "X X q".
    QTest::newRow("replace-all") << 0 << 0 << TFindOptions(frDown | frReplaceAll) << "X X q";
    // The selection is exactly the first "abc", so a single replace replaces only that one.
    QTest::newRow("replace the selection") << 0 << 3 << TFindOptions(frDown | frReplace) << "X abc q";
    // Replace-all starting at the selection at 4 leaves the "abc" before it alone.
    QTest::newRow("replace-all from the selection") << 4 << 3 << TFindOptions(frDown | frReplaceAll) << "abc X q";
}

void tst_FindReplace::replaceIsOneUndoStep()
{
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(TFindOptions, options);
    QFETCH(QString, replaced);

    FrameEnv env;
    TForm2 *doc = env.newDocument();
    RichEdit *edit = doc->RichEdit1;
    // InsertPlainText makes the typing one undo step, separate from the replacement.
    edit->InsertPlainText(QStringLiteral("abc abc q")); // typed: one step of its own
    edit->SetSelection(selStart, selLength);
    TReplaceDialog *replace = env.frame->ReplaceDialog1;
    replace->SetFindText(QStringLiteral("abc"));
    replace->SetReplaceText(QStringLiteral("X"));
    replace->SetOptions(options);
    Q_EMIT replace->OnReplace();
    QCOMPARE(edit->GetText(), replaced);
    // One undo takes back the whole replacement; for replace-all this covers both matches at once.
    doc->Rckgnig1Click();
    QCOMPARE(edit->GetText(), QStringLiteral("abc abc q"));
    // The typing is still in the history after the first undo; the second undo removes it.
    QVERIFY(edit->document()->isUndoAvailable());
    doc->Rckgnig1Click();
    QCOMPARE(edit->GetText(), QString());
}

void tst_FindReplace::findNextInReplaceDialog()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    setText(doc, QStringLiteral("x b x B"), 7);
    // The find dialog would search upwards for "x"; the replace dialog's own
    // text and options count, and it searches forward.
    env.frame->FindDialog1->SetFindText(QStringLiteral("x"));
    // Empty options mean no frDown, so the find dialog would search up from 7 and find "x".
    env.frame->FindDialog1->SetOptions({});
    TReplaceDialog *replace = env.frame->ReplaceDialog1;
    replace->Execute();
    replace->SetFindText(QStringLiteral("B"));
    replace->MatchCaseBox->setChecked(true);
    doc->RichEdit1->SetSelection(0, 0);
    // Searching forward from 0 with match case: "b" at 2 is skipped, "B" at 6 is selected.
    replace->ClickFindNext();
    QCOMPARE(selectionOf(doc), (Selection{6, 1}));
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("x b x B")); // found, not replaced
    // Nothing matches after 6, so this search ends with the message.
    replace->ClickFindNext();
    QCOMPARE(env.dialogs.askedOf(QStringLiteral("message")).size(), 1);
}

void tst_FindReplace::f3RepeatsFindDialogSearch()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    setText(doc, QStringLiteral("cat Cat cat"));
    TFindDialog *find = env.frame->FindDialog1;
    doc->Suchen2->trigger();
    find->SetFindText(QStringLiteral("cat"));
    find->MatchCaseBox->setChecked(true);
    // Match case is on, so the search from 0 finds only the lowercase "cat" at 0, not "Cat" at 4.
    find->ClickFindNext();
    QCOMPARE(selectionOf(doc), (Selection{0, 3}));
    find->CloseDialog();
    // The replace dialog used in between does not change what F3 repeats.
    env.frame->ReplaceDialog1->SetFindText(QStringLiteral("Cat"));
    // The replace dialog starts after the selection 0..3 and finds "Cat" at 4.
    env.frame->ReplaceDialog1->ClickFindNext();
    QCOMPARE(selectionOf(doc), (Selection{4, 3}));
    doc->RichEdit1->SetSelection(0, 0);
    // F3 repeats the find dialog's search for "cat" with match case, not the replace dialog's
    // "Cat": from 0 it selects 0..3, then the next "cat" at 8, skipping 4.
    doc->Weitersuchen1->trigger();
    QCOMPARE(selectionOf(doc), (Selection{0, 3}));
    doc->Weitersuchen1->trigger();
    QCOMPARE(selectionOf(doc), (Selection{8, 3}));
    // F3 searches without opening the dialog again.
    QVERIFY(!find->isVisible());
    QVERIFY(env.dialogs.asked.isEmpty());
}

void tst_FindReplace::f3BeforeAnySearch()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    setText(doc, QStringLiteral("cat"));
    // F3 before any search has no text to look for: it shows the message, leaves the caret alone
    // and does not beep.
    doc->Weitersuchen1->trigger();
    QCOMPARE(env.dialogs.askedOf(QStringLiteral("message")).size(), 1);
    QCOMPARE(env.dialogs.asked.constFirst().text, QStringLiteral("Suche beendet"));
    QCOMPARE(selectionOf(doc), (Selection{0, 0}));
    QCOMPARE(beepCount(), 0);
}

void tst_FindReplace::secondDocumentActive()
{
    FrameEnv env;
    TForm2 *first = env.newDocument();
    setText(first, QStringLiteral("eins zwei"));
    first->Suchen2->trigger();
    TForm2 *second = env.newDocument();
    setText(second, QStringLiteral("drei zwei"));
    // The document created last is the active one, though the find dialog was opened from the
    // first.
    QCOMPARE(env.frame->ActiveDocument(), second);
    TFindDialog *find = env.frame->FindDialog1;
    find->SetFindText(QStringLiteral("zwei"));
    // The search runs in "drei zwei" of the active document, selecting 5..9; the first document's
    // caret stays at 0.
    find->ClickFindNext();
    QCOMPARE(selectionOf(second), (Selection{5, 4}));
    QCOMPARE(selectionOf(first), (Selection{0, 0}));

    // Replace-all, too, works on the active one only.
    TReplaceDialog *replace = env.frame->ReplaceDialog1;
    replace->SetFindText(QStringLiteral("zwei"));
    replace->SetReplaceText(QStringLiteral("2"));
    replace->ClickReplaceAll();
    QCOMPARE(second->RichEdit1->GetText(), QStringLiteral("drei 2"));
    QCOMPARE(first->RichEdit1->GetText(), QStringLiteral("eins zwei"));
}

void tst_FindReplace::noDocumentBeeps()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    doc->Suchen2->trigger();
    doc->Ersetzen1->trigger();
    // Closing the only subwindow leaves the frame without a document.
    QMdiSubWindow *sub = env.frame->ClientArea->subWindowList().constFirst();
    sub->close();
    // The subwindow is deleted later, so pending deletions are run before asking for the active
    // document.
    flushDeletes();
    QVERIFY(!env.frame->ActiveDocument());
    TFindDialog *find = env.frame->FindDialog1;
    TReplaceDialog *replace = env.frame->ReplaceDialog1;
    QVERIFY(find->isVisible() && replace->isVisible()); // the dialogs outlive the documents
    find->SetFindText(QStringLiteral("a"));
    replace->SetFindText(QStringLiteral("a"));
    // Without a document, each search or replace action beeps once, counted here 1 to 5, and shows
    // no message.
    find->ClickFindNext();
    QCOMPARE(beepCount(), 1);
    replace->ClickFindNext();
    QCOMPARE(beepCount(), 2);
    replace->ClickReplace();
    QCOMPARE(beepCount(), 3);
    replace->ClickReplaceAll();
    QCOMPARE(beepCount(), 4);
    env.frame->RxSpeedButton19->click();
    QCOMPARE(beepCount(), 5);
    QVERIFY(env.dialogs.asked.isEmpty());
}

// A failure inside a dialog's handler reaches the standard error display and
// the program goes on.
void tst_FindReplace::failureInHandlerIsShown()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    setText(doc, QStringLiteral("abc"));
    // The beep hook throws, so the beep that follows a search without a document raises an
    // exception inside the dialog's handler.
    setBeepHook([] { throw std::runtime_error("kein Ton"); });
    // Resets the hook to an empty one, even if the test returns early.
    const auto restore = qScopeGuard([] { setBeepHook([] {}); });
    // With the document closed, a search takes the beep path and reaches the throwing hook.
    env.frame->ClientArea->subWindowList().constFirst()->close();
    flushDeletes();
    QVERIFY(!env.frame->ActiveDocument());
    TFindDialog *find = env.frame->FindDialog1;
    find->SetFindText(QStringLiteral("a"));
    find->ClickFindNext(); // the beep fails
    // The exception turns into one message with the error icon, shown through the scripted
    // dialogs, and the test goes on.
    QCOMPARE(env.dialogs.askedOf(QStringLiteral("message")).size(), 1);
    QCOMPARE(env.dialogs.asked.constFirst().icon, MsgIcon::Error);
}

// QTEST_MAIN builds the application and runs every private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_FindReplace)
#include "tst_findreplace.moc"
