// The format bar in the frame: its members, the document windows' sync, the
// active document as the target, and the bar with no document at all.
#include "comboboxpick.h"
#include "frametestenv.h"

#include "format/formatbar.h"
#include "widgets/designer.h"
#include "widgets/errordisplay.h"
#include "system/errors.h"
#include "format/formatcontrols.h"
#include "model/textdocument.h"
#include "widgets/richedit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QButtonGroup>
#include <QListWidget>
#include <QLabel>
#include <QMdiArea>
#include <QTemporaryDir>

namespace {

/// A host whose part of the sync fails, noting the window's flag meanwhile.
class FailingHost : public NullDocumentHost
{
public:
    // One entry per call, holding the document's FSyncing as the host sees it during the sync.
    QList<bool> syncingSeen;
    void ShowSelectionFormat(TForm2 *document) override
    {
        syncingSeen << document->FSyncing;
        // Throws after recording, so the sync stops at this step and the caller must clear the
        // flag on the exception path.
        throw Failure(QStringLiteral("Anzeige fehlgeschlagen"));
    }
};

/// Whether the selection has the format `button` sets: "F" bold, "K"
/// italic, "Mitte" centred, "Aufzählen" bullets.
bool buttonsFormatAt(RichEdit *edit, const QString &button)
{
    // Bold and italic test one bit of the style mask, so other styles on the selection do not
    // affect the answer.
    if (button == QLatin1String("RxSpeedButton9"))
        return edit->SelectionFormat().style & CharFormat::Bold;
    if (button == QLatin1String("RxSpeedButton10"))
        return edit->SelectionFormat().style & CharFormat::Italic;
    if (button == QLatin1String("RxSpeedButton14"))
        return edit->ParagraphFormat().alignment == ParaFormat::Center;
    if (button == QLatin1String("RxSpeedButton16"))
        return edit->ParagraphFormat().numbering == ParaFormat::Bullet;
    // qFatal ends the whole run, so a data row naming any other button fails at once instead of
    // passing silently.
    qFatal("no format known for %s", qPrintable(button));
}

void format(RichEdit *edit, int start, int length, const CharFormat &f, int fields)
{
    edit->SetSelection(start, length);
    // Only the fields named in `fields` are taken from f; the other parts of the selection's
    // format are left as they were.
    edit->SetSelectionFormat(f, fields);
}

} // namespace

class tst_FormatFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { commonInitTestCase(); }

    // The frame holds the bar's controls under their names, once each.
    void barsControlsAreInTheFrame()
    {
        FrameEnv env;
        TForm1 *f = env.frame.get();
        TFormatBar *bar = formatBarOf(f);
        QVERIFY(bar);
        // Each control is paired with its expected object name; the loop requires that exactly one
        // child of the frame has that name, and that it is this very widget.
        const std::pair<QWidget *, const char *> controls[] = {
            {bar->Panel8, "Panel8"},         {bar->FontComboBox1, "FontComboBox1"},
            {bar->ComboBox2, "ComboBox2"},   {bar->UpDown1, "UpDown1"},
            {bar->ColorComboBox1, "ColorComboBox1"}, {bar->RxSpeedButton9, "RxSpeedButton9"},
            {bar->RxSpeedButton12, "RxSpeedButton12"}, {bar->RxSpeedButton14, "RxSpeedButton14"},
            {bar->RxSpeedButton16, "RxSpeedButton16"},
        };
        for (const auto &[widget, name] : controls) {
            QVERIFY(widget);
            QCOMPARE(widget->objectName(), QString::fromLatin1(name));
            const QList<QWidget *> found = f->findChildren<QWidget *>(QString::fromLatin1(name));
            QCOMPARE(found, QList<QWidget *>{widget});
        }
        QCOMPARE(AlignmentGroup(f), bar->AlignmentGroup);
        // The frame reaches the same alignment group as the bar, and it holds three buttons.
        QCOMPARE(AlignmentGroup(f)->buttons().size(), 3);
    }

    void selectionChangesShowTheFormat()
    {
        FrameEnv env;
        TForm2 *doc = env.newDocument();
        RichEdit *edit = doc->RichEdit1;
        edit->InsertPlainText(QStringLiteral("fett normal"));
        CharFormat bold;
        bold.style = CharFormat::Bold;
        bold.setSize(16);
        // Only "fett" (0..4) becomes bold at 16 points.
        format(edit, 0, 4, bold, FStyle | FSize);
        // With the caret inside "fett", the bar shows bold checked and 16 in the size box; at 7,
        // inside "normal", it shows the unformatted 11.
        edit->SetSelection(1, 0);
        QVERIFY(RxSpeedButton9(env.frame)->isChecked());
        QCOMPARE(ComboBox2(env.frame)->currentText(), QStringLiteral("16"));
        edit->SetSelection(7, 0);
        QVERIFY(!RxSpeedButton9(env.frame)->isChecked());
        QCOMPARE(ComboBox2(env.frame)->currentText(), QStringLiteral("11"));
        // FSyncing is false again once the selection changes have been handled.
        QVERIFY(!doc->FSyncing);
    }

    void clickOnBoldFormatsTheSelection()
    {
        FrameEnv env;
        TForm2 *doc = env.newDocument();
        RichEdit *edit = doc->RichEdit1;
        edit->InsertPlainText(QStringLiteral("ein Wort"));
        edit->SetModified(false);
        // Selects "Wort"; the frame must see a real selection before the click.
        edit->SetSelection(4, 4);
        QVERIFY(env.frame->ActiveTextAttributes().IsSelection());
        QTest::mouseClick(RxSpeedButton9(env.frame), Qt::LeftButton);
        QVERIFY(edit->SelectionFormat().style & CharFormat::Bold);
        // The click bolds only the selection and marks the document modified, while "ein" stays
        // plain.
        QVERIFY(edit->IsModified());
        edit->SetSelection(0, 3);
        QVERIFY(!(edit->SelectionFormat().style & CharFormat::Bold));
        edit->SetSelection(0, 0);
        // A collapsed selection no longer counts as a selection for the frame's active text
        // attributes.
        QVERIFY(!env.frame->ActiveTextAttributes().IsSelection());
    }

    // Undo and redo of a format from the bar select what it formatted, and
    // the bar shows the format there at once.
    void undoAndRedoFollowTheFormat_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("F") << "RxSpeedButton9";
        QTest::newRow("Mitte") << "RxSpeedButton14";
        QTest::newRow("Aufzählen") << "RxSpeedButton16";
    }
    void undoAndRedoFollowTheFormat()
    {
        QFETCH(QString, button);
        FrameEnv env;
        TForm2 *doc = env.newDocument();
        RichEdit *edit = doc->RichEdit1;
        edit->InsertPlainText(QStringLiteral("Hallo Welt\nzwei\ndrei"));
        edit->SetSelection(0, 5);
        QToolButton *b = partOf<QToolButton>(env.frame, button.toLatin1().constData());
        // Checks the text's actual format rather than the button, so both the text and the bar are
        // verified.
        const auto applied = [&] { return buttonsFormatAt(edit, button); };
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(applied());
        QVERIFY(b->isChecked());

        // After Rckgnig1Click the format is gone, the button is unchecked, and the selection is
        // again 0..5; Redo then restores all three.
        doc->Rckgnig1Click();
        QVERIFY(!applied());
        QVERIFY(!b->isChecked());
        QCOMPARE(edit->SelectionStart(), 0);
        QCOMPARE(edit->SelectionLength(), 5);

        edit->Redo();
        QVERIFY(applied());
        QVERIFY(b->isChecked());
        QCOMPARE(edit->SelectionStart(), 0);
        QCOMPARE(edit->SelectionLength(), 5);
    }

    // Ctrl+B, Ctrl+I and Ctrl+U in the text switch one style of the
    // selection (each character keeps its others) or of what is typed next,
    // one undo step each; the bar follows.
    void styleKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("button");
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(CharFormat::Bold) << "RxSpeedButton9";
        QTest::newRow("Ctrl+I") << int(Qt::Key_I) << int(CharFormat::Italic) << "RxSpeedButton10";
        QTest::newRow("Ctrl+U") << int(Qt::Key_U) << int(CharFormat::Underline) << "RxSpeedButton11";
    }
    void styleKeys()
    {
        QFETCH(int, key);
        QFETCH(int, flag);
        QFETCH(QString, button);
        FrameEnv env;
        TForm2 *doc = env.newDocument();
        RichEdit *edit = doc->RichEdit1;
        edit->InsertPlainText(QStringLiteral("Hallo Welt"));
        CharFormat strike;
        strike.style = CharFormat::StrikeOut;
        format(edit, 0, 2, strike, FStyle); // "Ha" struck out, the rest not
        edit->SetModified(false);
        edit->setFocus();
        // "Hallo" spans the struck-out "Ha" and the plain "llo", so after a toggle the only style
        // shared by all five characters is the toggled flag.
        edit->SetSelection(0, 5);
        QToolButton *b = partOf<QToolButton>(env.frame, button.toLatin1().constData());
        QVERIFY(!b->isChecked());

        QTest::keyClick(edit, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(edit->SelectionStart(), 0);
        QCOMPARE(edit->SelectionLength(), 5);
        QCOMPARE(edit->SelectionFormat().style, flag); // what all five share
        // The button follows the key at once, and the document counts as modified.
        QVERIFY(b->isChecked());
        QVERIFY(edit->IsModified());
        edit->SetSelection(0, 2);
        // Each character keeps its own strike-out: 0..2 shows the flag plus StrikeOut, and "Welt"
        // at 6..10 shows nothing.
        QCOMPARE(edit->SelectionFormat().style, flag | CharFormat::StrikeOut);
        edit->SetSelection(6, 4);
        QCOMPARE(edit->SelectionFormat().style, 0);

        // Again: off, since every selected character has it.
        edit->SetSelection(0, 5);
        QTest::keyClick(edit, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(edit->SelectionFormat().style, 0);
        QVERIFY(!b->isChecked());
        // Rckgnig1Click undoes only the second toggle, so the flag comes back on all five
        // characters.
        doc->Rckgnig1Click();
        QCOMPARE(edit->SelectionFormat().style, flag);

        // Without a selection the typing format switches.
        edit->SetSelection(10, 0);
        QTest::keyClick(edit, Qt::Key(key), Qt::ControlModifier);
        QVERIFY(b->isChecked());
        QTest::keyClicks(edit, QStringLiteral("x"));
        edit->SetSelection(10, 1);
        QCOMPARE(edit->SelectedText(), QStringLiteral("x"));
        // The character typed at the end carries the flag, so the toggle went into the typing
        // format.
        QCOMPARE(edit->SelectionFormat().style, flag);
    }

    // A screen reader's action on a format button formats, as a click does,
    // and the button shows what the text now has.
    void accessibleActionFormats_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("F") << "RxSpeedButton9";
        QTest::newRow("K") << "RxSpeedButton10";
        QTest::newRow("Mitte") << "RxSpeedButton14";
        QTest::newRow("Aufzählen") << "RxSpeedButton16";
    }
    void accessibleActionFormats()
    {
        QFETCH(QString, button);
        FrameEnv env;
        TForm2 *doc = env.newDocument();
        RichEdit *edit = doc->RichEdit1;
        edit->InsertPlainText(QStringLiteral("Hallo Welt"));
        edit->SetSelection(0, 5);
        QToolButton *b = partOf<QToolButton>(env.frame, button.toLatin1().constData());
        // The button must present itself to accessibility as a check box with exactly one action,
        // and performing that action must act like a click.
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(b);
        QVERIFY(a11y);
        QCOMPARE(a11y->role(), QAccessible::CheckBox);
        QVERIFY(!a11y->state().checked);
        QAccessibleActionInterface *actions = a11y->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames().size(), 1);
        actions->doAction(actions->actionNames().constFirst());
        QVERIFY(b->isChecked());
        // The checked state must reach accessibility after the action as well as the button
        // itself.
        QVERIFY(a11y->state().checked);
        QVERIFY(edit->IsModified());
        QVERIFY(buttonsFormatAt(edit, button));
    }

    // A justified paragraph from a file leaves the alignment buttons as the
    // paragraph before showed them, in a new window and in the same one.
    void justifiedKeepsTheAlignmentButtons_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("button");
        // before is the RTF alignment word for the first paragraph, and button is the alignment
        // button expected to be checked there.
        QTest::newRow("after left") << "\\ql" << "RxSpeedButton13";
        QTest::newRow("after centred") << "\\qc" << "RxSpeedButton14";
        QTest::newRow("after right") << "\\qr" << "RxSpeedButton15";
    }
    void justifiedKeepsTheAlignmentButtons()
    {
        QFETCH(QString, before);
        QFETCH(QString, button);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("blocksatz.rtf"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Two paragraphs: "eins" with `before`, and "zwei" with \qj. The inner block ends the
            // QFile's life, so the file is closed and flushed before the document loads it.
            f.write(QStringLiteral("{\\rtf1\\ansi\\pard%1 eins\\par\\pard\\qj zwei\\par}").arg(before).toLatin1());
        }
        FrameEnv env;
        TForm2 *doc = env.newDocument();
        doc->LoadDocument(path);
        RichEdit *edit = doc->RichEdit1;
        // With the caret in "eins", the group shows that paragraph's alignment.
        edit->SetSelection(1, 0);
        QButtonGroup *group = AlignmentGroup(env.frame);
        QCOMPARE(group->checkedButton()->objectName(), button);
        edit->SetSelection(8, 0); // in "zwei"
        QCOMPARE(edit->ParagraphFormat().alignment, int(ParaFormat::Justify));
        // In "zwei" the paragraph reads as Justify, yet the checked button is still the one from
        // "eins".
        QCOMPARE(group->checkedButton()->objectName(), button);
        // Moving the caret through the loaded document must not mark it modified.
        QVERIFY(!edit->IsModified());
    }

    void syncClearsTheFlagWhenAStepFails()
    {
        // This slot runs without FrameEnv, so it repeats the setup itself and scripts the dialogs
        // to record the message.
        commonInitTestCase();
        ScriptedDialogs dialogs;
        setDialogs(&dialogs);
        FailingHost host;
        TForm2 doc(nullptr, &host);
        // Called directly, the failure propagates to the caller; the host saw FSyncing as true
        // during its step, and the flag is false afterwards.
        QVERIFY_THROWS_EXCEPTION(Failure, doc.SyncFromSelection());
        QCOMPARE(host.syncingSeen, QList<bool>{true});
        QVERIFY(!doc.FSyncing);
        // Through the selection change, the failure is shown and the flag
        // is cleared all the same.
        runGuarded([&] { doc.RichEdit1SelectionChange(); });
        QVERIFY(!doc.FSyncing);
        // runGuarded shows the failure as exactly one message.
        QCOMPARE(dialogs.askedOf(QStringLiteral("message")).size(), 1);
        // Unhooks the local dialogs before they go out of scope, so nothing later records into a
        // destroyed object.
        setDialogs(nullptr);
    }

    // A window behind the active one that changes its selection neither
    // shows its format on the bar nor writes anything into the active one.
    void onlyTheActiveDocumentIsShown()
    {
        FrameEnv env;
        TForm2 *inactive = env.newDocument();
        inactive->RichEdit1->InsertPlainText(QStringLiteral("abc"));
        CharFormat courier;
        courier.name = QStringLiteral("Courier New");
        // The window that will end up behind gets Courier New over all of its text.
        format(inactive->RichEdit1, 0, 3, courier, FName);
        TForm2 *active = env.newDocument();
        QCOMPARE(env.frame->ActiveDocument(), active);
        active->RichEdit1->SetModified(false);
        // The active window starts unmodified, with Arial as its default font.
        QCOMPARE(active->RichEdit1->DefaultFormat().name, QStringLiteral("Arial"));
        inactive->RichEdit1->SetSelection(1, 0);
        // Moving the caret in the window behind leaves the bar at Arial rather than Courier New,
        // and the active window's default and modified state stay as they were.
        QCOMPARE(FontComboBox1(env.frame)->FontName(), QStringLiteral("Arial"));
        QCOMPARE(active->RichEdit1->DefaultFormat().name, QStringLiteral("Arial"));
        QVERIFY(!active->RichEdit1->IsModified());
        // The active window's own sync writes nothing back either.
        active->SyncFromSelection();
        QCOMPARE(FontComboBox1(env.frame)->FontName(), QStringLiteral("Arial"));
        QVERIFY(!active->RichEdit1->IsModified());
        // Once the other window is active, the bar shows its format.
        env.frame->ClientArea->setActiveSubWindow(inactive->SubWindow());
        QCOMPARE(env.frame->ActiveDocument(), inactive);
        QCOMPARE(FontComboBox1(env.frame)->FontName(), QStringLiteral("Courier New"));
    }

    // Arranging the windows with text selected in an RTF window in front of
    // a plain-text one changes neither document.
    void arrangingWindowsKeepsTheText()
    {
        QTemporaryDir dir;
        const QString plainPath = dir.filePath(QStringLiteral("notiz.txt"));
        const QString rtfPath = dir.filePath(QStringLiteral("brief.rtf"));
        {
            QFile plain(plainPath);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            // The plain-text file uses CRLF line ends.
            plain.write("Zeile eins\r\nZeile zwei\r\n");
            QFile rtf(rtfPath);
            QVERIFY(rtf.open(QIODevice::WriteOnly));
            // One RTF paragraph in Arial: "Hallo " plain and "Welt" bold.
            rtf.write(R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}\f0\fs24 Hallo {\b Welt}\par})");
        }
        FrameEnv env;
        TForm2 *plainDoc = env.newDocument();
        plainDoc->LoadDocument(plainPath);
        QVERIFY(plainDoc->RichEdit1->PlainText());
        TForm2 *rtfDoc = env.newDocument();
        rtfDoc->LoadDocument(rtfPath);
        QCOMPARE(env.frame->ActiveDocument(), rtfDoc);
        RichEdit *edit = rtfDoc->RichEdit1;
        // Selects "Hallo" in the window in front.
        edit->SetSelection(0, 5);
        // Serialized models taken before arranging, compared byte for byte afterwards.
        const QByteArray rtfBefore = rtfDoc->RichEdit1->model()->serialize();
        const QByteArray plainBefore = plainDoc->RichEdit1->model()->serialize();
        const CharFormat shown = edit->SelectionFormat();

        env.frame->Nebeneinander1->trigger();
        // processEvents after each arrangement lets the resize and activation events run before
        // the checks.
        QCoreApplication::processEvents();
        env.frame->berlappend1->trigger();
        QCoreApplication::processEvents();

        QCOMPARE(env.frame->ActiveDocument(), rtfDoc);
        QVERIFY(!edit->IsModified());
        QVERIFY(!plainDoc->RichEdit1->IsModified());
        QCOMPARE(edit->SelectionFormat(), shown);
        QCOMPARE(rtfDoc->RichEdit1->model()->serialize(), rtfBefore);
        QCOMPARE(plainDoc->RichEdit1->model()->serialize(), plainBefore);
        // The bar still shows the selection's font, and Label2 stays empty.
        QCOMPARE(FontComboBox1(env.frame)->FontName(), shown.name);
        QCOMPARE(rtfDoc->Label2->text(), QString());
    }

    void noDocument()
    {
        FrameEnv env;
        QVERIFY(!env.frame->ActiveDocument());
        // The list's font before, so its pixel size and boldness can be compared after the family
        // changes.
        QFont before = ListBox1(env.frame)->font();
        QTest::mouseClick(RxSpeedButton9(env.frame), Qt::LeftButton);
        QTest::mouseClick(RxSpeedButton14(env.frame), Qt::LeftButton);
        // Without a document, each format button click beeps once, two in all, yet RxSpeedButton9
        // still ends up checked.
        QCOMPARE(beepCount(), 2);
        QVERIFY(RxSpeedButton9(env.frame)->isChecked());
        const int times = FontComboBox1(env.frame)->findText(QStringLiteral("Times New Roman"));
        QVERIFY(times >= 0);
        pickFromList(FontComboBox1(env.frame), times);
        // Picking a family from the font box does not beep; it sets ListBox1's family and keeps
        // the pixel size and boldness it had.
        QCOMPARE(beepCount(), 2);
        const QFont after = ListBox1(env.frame)->font();
        QCOMPARE(after.family(), QStringLiteral("Times New Roman"));
        QCOMPARE(after.pixelSize(), before.pixelSize());
        QCOMPARE(after.bold(), before.bold());
        // An empty name leaves the list's font.
        env.frame->SetSpecialCharFontName(QString());
        QCOMPARE(ListBox1(env.frame)->font().family(), QStringLiteral("Times New Roman"));
    }
};

QTEST_MAIN(tst_FormatFrame)
#include "tst_formatframe.moc"
