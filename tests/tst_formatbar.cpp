// The format bar's handlers and its display of the caret's format, driven on
// a bare rich text control through the bar's hooks.
#include "comboboxpick.h"
#include "format/formatbar.h"
#include "widgets/activedocumentsource.h"
#include "system/apptitle.h"
#include "widgets/beep.h"
#include "widgets/designer.h"
#include "widgets/dialogs.h"
#include "format/formatcontrols.h"
#include "widgets/richedit.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QFrame>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QApplication>
#include <QWheelEvent>
#include <memory>

namespace {

enum : int { B = CharFormat::Bold, I = CharFormat::Italic, U = CharFormat::Underline, S = CharFormat::StrikeOut };

/// A window with a format bar above a rich text control that plays the
/// active document.
struct BarEnv
{
    // Installed as the dialog hook in the constructor and removed in the destructor, so every
    // message the bar shows is recorded here and read back through messages().
    ScriptedDialogs dialogs;
    // Declared before window, so it is destroyed after the window and the bar and edit the window
    // owns.
    FixedActiveDocumentSource active; // the bar's active document: `edit`
    // Parent of the bar and the edit: they are deleted with it, which is why the two raw pointers
    // below are never deleted.
    QWidget window;
    RichEdit *edit = nullptr;
    TFormatBar *bar = nullptr;
    // Filled by the FontNameChanged connection in the constructor; tests compare it to see which
    // names the bar sent out, an empty name included.
    QStringList listFontNames; // what the special characters list was given

    // The dialog hook and the beep counter are set before any widget exists, so each test starts
    // with no messages and zero beeps. The window is shown and exposed before returning, so clicks
    // and grabs reach painted widgets.
    BarEnv()
    {
        setDialogs(&dialogs);
        // Tests compare beepCount() to absolute numbers, such as 8 in noDocument, so each
        // environment must start from zero.
        resetBeepCount();
        auto *column = new QVBoxLayout(&window);
        bar = new TFormatBar(&window, active);
        // The bar is the connection's context object, so the lambda, which captures this, is
        // disconnected when the bar is destroyed.
        QObject::connect(bar, &TFormatBar::FontNameChanged, bar,
                         [this](const QString &name) { listFontNames << name; });
        edit = new RichEdit(&window);
        // The edit becomes the active document only after the bar exists; noDocument later sets it
        // back to null.
        active.SetActiveEdit(edit);
        // The bar's controls live in Panel8; button() and the wheel test search it by object name.
        column->addWidget(bar->Panel8);
        column->addWidget(edit);
        window.resize(640, 300);
        window.show();
        QTest::qWaitForWindowExposed(&window);
    }
    ~BarEnv() { setDialogs(nullptr); }

    /// What the document window's sync does around the bar.
    void sync()
    {
        // Handlers that run while the syncing flag is set must not write back into the document;
        // handlersWhileSyncing sets the flag without this method to see which ones still act.
        active.SetSyncing(true);
        bar->ShowSelectionFormat(edit);
        active.SetSyncing(false);
    }
    /// `text` in `size` points, selected whole.
    void selectTextOfSize(const QString &text, int size)
    {
        // Only the size is written, through the FSize mask, so the text's other attributes stay as
        // inserted. Tests then expect 20 among the applied sizes whenever the bar wrote nothing.
        setText(text);
        edit->SetSelection(0, int(text.size()));
        CharFormat f;
        f.setSize(size);
        edit->SetSelectionFormat(f, FSize);
    }
    /// Text with one style per character.
    void setText(const QString &text, const QList<int> &styles = {})
    {
        // Each style goes to a one-character selection through the FStyle mask. For "abcd" with
        // {B, B | I, B | I, B}, b and c end up bold italic. Characters past the list's end keep
        // the inserted format, and the selection is left on the last styled character.
        edit->InsertPlainText(text);
        for (int i = 0; i < styles.size(); ++i) {
            edit->SetSelection(i, 1);
            CharFormat f;
            f.style = styles[i];
            edit->SetSelectionFormat(f, FStyle);
        }
    }
    // Reads each character's style by selecting it alone, so the caller's selection is lost and
    // must be set again afterwards.
    QList<int> stylesOfText()
    {
        QList<int> out;
        const int n = edit->TextLength();
        for (int i = 0; i < n; ++i) {
            edit->SetSelection(i, 1);
            out << edit->SelectionFormat().style;
        }
        return out;
    }
    // Returns null when no tool button in Panel8 has that object name.
    QToolButton *button(const QString &name) { return bar->Panel8->findChild<QToolButton *>(name); }
    // Only dialogs asked of the kind "message" are collected, in the order they were shown.
    QStringList messages() const
    {
        QStringList out;
        for (const ScriptedDialogs::Message &m : dialogs.askedOf(QStringLiteral("message")))
            out << m.text;
        return out;
    }
};

} // namespace

// Each slot builds its own BarEnv, so no window, format or beep count carries over from one test
// to the next.
class tst_FormatBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setApplicationTitle(QStringLiteral("Velkor-Edit 2.0"));
        // Beeps become silent, yet beepCount() still counts them, as noDocument's count of 8
        // shows.
        setBeepHook([] {});
    }

    // The bar's values before any sync: size 11 both in the box and in the arrows' position, which
    // the arrows step from when the box holds no number.
    void startState()
    {
        BarEnv env;
        TFormatBar *bar = env.bar;
        QCOMPARE(bar->FontComboBox1->FontName(), QStringLiteral("Arial"));
        QCOMPARE(bar->ComboBox2->currentText(), QStringLiteral("11"));
        QCOMPARE(bar->UpDown1->Position, 11);
        QCOMPARE(bar->ColorComboBox1->ColorValue(), QColor(Qt::black));
        QCOMPARE(bar->AlignmentGroup->checkedButton(), bar->RxSpeedButton13);
        for (QToolButton *b : {bar->RxSpeedButton9, bar->RxSpeedButton10, bar->RxSpeedButton11,
                               bar->RxSpeedButton12, bar->RxSpeedButton16})
            QVERIFY(!b->isChecked());
        QVERIFY(!bar->FontComboBox1->isEditable());
        QVERIFY(bar->ComboBox2->isEditable());
    }

    // Rows trace one click. In "caret, underline on" the caret sits at 2 in italic "ab": underline
    // shows up, the click turns it on, the text stays {I, I}, and the format for typed text
    // becomes I | U. defaultStyleAfter -1 skips that check.
    void styleButton_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("styles");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("downAfterSync");
        QTest::addColumn<QList<int>>("stylesAfter");
        QTest::addColumn<int>("defaultStyleAfter"); // -1: not looked at
        // With nothing selected the click writes the format typed text gets,
        // not the text around the caret.
        QTest::newRow("caret in bold text") << "ab" << QList<int>{B, B} << 1 << 0 << "RxSpeedButton9" << true
                                            << QList<int>{B, B} << 0;
        // In "bold throughout, italic in part" bold shows down; the click clears it and writes all
        // four flags as the selection reports them, and italic is not set throughout, so every
        // character ends with style 0.
        QTest::newRow("caret, underline on") << "ab" << QList<int>{I, I} << 2 << 0 << "RxSpeedButton11" << false
                                             << QList<int>{I, I} << (I | U);
        // Italic is written as the selection reports it: not set throughout.
        QTest::newRow("bold throughout, italic in part")
            << "abcd" << QList<int>{B, B | I, B | I, B} << 0 << 4 << "RxSpeedButton9" << true
            << QList<int>{0, 0, 0, 0} << -1;
        QTest::newRow("italic in part, italic on")
            << "abcd" << QList<int>{B, B | I, B | I, B} << 0 << 4 << "RxSpeedButton10" << false
            << QList<int>{B | I, B | I, B | I, B | I} << -1;
        // All four flags are written: underline, set in part only, goes.
        QTest::newRow("strike-out on a part") << "abc" << QList<int>{0, U, 0} << 1 << 2 << "RxSpeedButton12" << false
                                              << QList<int>{0, S, S} << -1;
    }
    // The sync runs before the click, so the button shows the selection's state; the click must
    // flip it and write exactly stylesAfter without a beep.
    void styleButton()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, styles);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, button);
        QFETCH(bool, downAfterSync);
        QFETCH(QList<int>, stylesAfter);
        QFETCH(int, defaultStyleAfter);

        // The button's state after the sync depends only on the text and the selection set up
        // next.
        BarEnv env;
        env.setText(text, styles);
        env.edit->SetSelection(selStart, selLength);
        env.sync();
        QToolButton *b = env.button(button);
        QCOMPARE(b->isChecked(), downAfterSync);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(b->isChecked(), !downAfterSync);
        if (defaultStyleAfter >= 0)
            QCOMPARE(env.edit->DefaultFormat().style, defaultStyleAfter);
        QCOMPARE(env.stylesOfText(), stylesAfter);
        QCOMPARE(beepCount(), 0);
    }

    // Font, size, style, alignment and bullets are set first; the modified flag is then cleared
    // and the spy created, so only writes made by the sync itself would be counted.
    void syncShowsWithoutWriting()
    {
        BarEnv env;
        env.setText(QStringLiteral("abc"), {B | U, B | U, B | U});
        env.edit->SetSelection(0, 3);
        CharFormat f;
        f.name = QStringLiteral("Courier New");
        f.setSize(17);
        env.edit->SetSelectionFormat(f, FName | FSize);
        ParaFormat p;
        p.alignment = ParaFormat::Center;
        p.numbering = ParaFormat::Bullet;
        env.edit->SetParagraphFormat(p, FAlignment | FNumbering);
        env.edit->SetModified(false);
        QSignalSpy changes(env.edit, &RichEdit::ContentsChanged);

        // A caret inside the formatted text: the sync shows the format around it.
        env.edit->SetSelection(1, 0);
        env.sync();
        TFormatBar *bar = env.bar;
        QVERIFY(bar->RxSpeedButton9->isChecked());
        QVERIFY(!bar->RxSpeedButton10->isChecked());
        QVERIFY(bar->RxSpeedButton11->isChecked());
        QVERIFY(!bar->RxSpeedButton12->isChecked());
        QVERIFY(bar->RxSpeedButton16->isChecked());
        QCOMPARE(bar->ComboBox2->currentText(), QStringLiteral("17"));
        QCOMPARE(bar->FontComboBox1->FontName(), QStringLiteral("Courier New"));
        // Center shows on RxSpeedButton14; alignmentButton_data maps 13, 14 and 15 to left, center
        // and right.
        QCOMPARE(bar->AlignmentGroup->checkedButton(), bar->RxSpeedButton14);
        // The font box's notification set the list's font, and nothing went
        // back into the document.
        QCOMPARE(env.listFontNames, QStringList{QStringLiteral("Courier New")});
        QCOMPARE(changes.count(), 0);
        QVERIFY(!env.edit->IsModified());
        // After the sync the edit's format for typed text carries the shown font name, yet the
        // document still counts as unmodified and sent no change.
        QCOMPARE(env.edit->DefaultFormat().name, QStringLiteral("Courier New"));
        QCOMPARE(beepCount(), 0);
        QVERIFY(env.messages().isEmpty());
    }

    // A name the font box does not list leaves the box with no entry and index -1, while the
    // style, size, alignment and bullet controls still show the selection.
    void syncWithFontNotInstalled()
    {
        BarEnv env;
        env.setText(QStringLiteral("ab"));
        env.edit->SetSelection(0, 2);
        CharFormat f;
        f.name = QStringLiteral("Kein Font Dieses Namens");
        f.setSize(9);
        f.style = I;
        env.edit->SetSelectionFormat(f, FName | FSize | FStyle);
        ParaFormat p;
        p.alignment = ParaFormat::Right;
        p.numbering = ParaFormat::Bullet;
        env.edit->SetParagraphFormat(p, FAlignment | FNumbering);
        env.sync();
        TFormatBar *bar = env.bar;
        QCOMPARE(bar->FontComboBox1->FontName(), QString());
        QCOMPARE(bar->FontComboBox1->currentIndex(), -1);
        QVERIFY(bar->RxSpeedButton10->isChecked());
        QVERIFY(bar->RxSpeedButton16->isChecked());
        QCOMPARE(bar->ComboBox2->currentText(), QStringLiteral("9"));
        // Right alignment shows on RxSpeedButton15.
        QCOMPARE(bar->AlignmentGroup->checkedButton(), bar->RxSpeedButton15);
        // The list was handed an empty name, which leaves its font.
        QCOMPARE(env.listFontNames, QStringList{QString()});
        // The document keeps its own name.
        QCOMPARE(env.edit->SelectionFormat().name, QStringLiteral("Kein Font Dieses Namens"));
    }

    // A wheel over a box without the focus neither picks another entry nor
    // takes the focus, and the selection keeps its format.
    void wheelOverBoxChangesNothing_data()
    {
        // Each row is the object name of one combo box in Panel8.
        QTest::addColumn<QString>("box");
        QTest::newRow("font") << "FontComboBox1";
        QTest::newRow("size") << "ComboBox2";
        QTest::newRow("colour") << "ColorComboBox1";
    }
    // The edit takes the focus first, so the box under the wheel does not have it.
    // Qt::StrongFocus, unlike Qt::WheelFocus, does not take the focus on a wheel event.
    void wheelOverBoxChangesNothing()
    {
        QFETCH(QString, box);
        BarEnv env;
        env.setText(QStringLiteral("Hallo"));
        env.edit->SetSelection(0, 5);
        env.edit->setFocus();
        env.edit->SetModified(false);
        auto *combo = env.bar->Panel8->findChild<QComboBox *>(box);
        QVERIFY(combo);
        QCOMPARE(combo->focusPolicy(), Qt::StrongFocus);
        const CharFormat before = env.edit->SelectionFormat();
        const int index = combo->currentIndex();
        const QString text = combo->currentText();
        // One notch in each direction, so a box standing at its first or last entry cannot hide a
        // change the other way.
        for (const int delta : {-120, 120}) {
            const QPoint at = combo->rect().center();
            // Arguments are position, global position, pixel delta, angle delta, buttons,
            // modifiers, scroll phase and inverted; the angle delta alone carries the notch.
            QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
        }
        QCOMPARE(combo->currentIndex(), index);
        QCOMPARE(combo->currentText(), text);
        QVERIFY(!combo->hasFocus());
        QCOMPARE(env.edit->SelectionFormat(), before);
        QVERIFY(!env.edit->IsModified());
    }

    // A button that is down is filled with the selection colour, up it is not.
    void downStateIsPlain_data()
    {
        // Two style buttons, one alignment button and the bullet button; the row names are the
        // texts those buttons stand for.
        QTest::addColumn<QString>("button");
        QTest::newRow("F") << "RxSpeedButton9";
        QTest::newRow("D") << "RxSpeedButton12";
        QTest::newRow("Mitte") << "RxSpeedButton14";
        QTest::newRow("Aufzählen") << "RxSpeedButton16";
    }
    void downStateIsPlain()
    {
        QFETCH(QString, button);
        BarEnv env;
        QToolButton *b = env.button(button);
        const QColor highlight = b->palette().color(QPalette::Highlight);
        // The pixel at (2, 2) of a fresh grab stands for the button's fill; it is compared with
        // the palette's highlight colour.
        const auto corner = [b] { return b->grab().toImage().pixelColor(2, 2); };
        b->setChecked(false);
        QVERIFY(corner() != highlight);
        b->setChecked(true);
        QCOMPARE(corner(), highlight);
    }

    // Justified text has no button of its own among 13 to 15, so the sync leaves the button that
    // was down as it was.
    void syncKeepsAlignmentButtonsOnJustified()
    {
        BarEnv env;
        env.setText(QStringLiteral("ab"));
        env.bar->RxSpeedButton15->setChecked(true);
        ParaFormat p;
        p.alignment = ParaFormat::Justify;
        env.edit->SetParagraphFormat(p, FAlignment);
        env.sync();
        QCOMPARE(env.bar->AlignmentGroup->checkedButton(), env.bar->RxSpeedButton15);
    }

    void alignmentButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("alignment");
        QTest::newRow("Links") << "RxSpeedButton13" << int(ParaFormat::Left);
        QTest::newRow("Mitte") << "RxSpeedButton14" << int(ParaFormat::Center);
        QTest::newRow("Rechts") << "RxSpeedButton15" << int(ParaFormat::Right);
    }
    // "eins\ndrei" has 9 characters; the selection 0 to 7 covers the first paragraph and part of
    // the second, and position 5 is the start of "drei". The loop clicks twice so a button already
    // down must still write.
    void alignmentButton()
    {
        QFETCH(QString, button);
        QFETCH(int, alignment);
        BarEnv env;
        env.setText(QStringLiteral("eins\ndrei"));
        env.edit->SetSelection(0, 7);
        ParaFormat justified;
        justified.alignment = ParaFormat::Justify;
        env.edit->SetParagraphFormat(justified, FAlignment);
        QToolButton *b = env.button(button);

        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(b, Qt::LeftButton);
            QVERIFY(b->isChecked()); // a second click leaves it down
            QCOMPARE(env.bar->AlignmentGroup->checkedButton(), b);
            QCOMPARE(env.edit->ParagraphFormat().alignment, alignment);
            env.edit->SetSelection(5, 0); // the second paragraph too
            QCOMPARE(env.edit->ParagraphFormat().alignment, alignment);
            // Justified again behind the bar's back: the next click writes anew.
            env.edit->SetSelection(0, 7);
            env.edit->SetParagraphFormat(justified, FAlignment);
        }
    }

    // With bullets turned on the left indent is raised to 10 when it is below: 4 becomes 10, while
    // 15 and 10 stay. Turning them off sets it to 0.
    void bullets_data()
    {
        QTest::addColumn<bool>("bulletedBefore");
        QTest::addColumn<int>("leftIndentBefore");
        QTest::addColumn<int>("leftIndentAfter");
        QTest::newRow("on, indent 4 raised") << false << 4 << 10;
        QTest::newRow("on, indent 15 kept") << false << 15 << 15;
        QTest::newRow("on, indent 10 kept") << false << 10 << 10;
        QTest::newRow("off: indent 0") << true << 15 << 0;
    }
    void bullets()
    {
        QFETCH(bool, bulletedBefore);
        QFETCH(int, leftIndentBefore);
        QFETCH(int, leftIndentAfter);
        BarEnv env;
        env.setText(QStringLiteral("Punkt"));
        ParaFormat p;
        p.firstIndent = 20;
        p.leftIndent = leftIndentBefore;
        p.numbering = bulletedBefore ? ParaFormat::Bullet : ParaFormat::None;
        // The left indent goes in a separate call, and its value is read back next to make sure
        // the starting indent took.
        env.edit->SetParagraphFormat(p, FFirstIndent | FNumbering);
        env.edit->SetParagraphFormat(p, FLeftIndent);
        QCOMPARE(env.edit->ParagraphFormat().leftIndent, leftIndentBefore);
        env.sync();
        QCOMPARE(env.bar->RxSpeedButton16->isChecked(), bulletedBefore);

        QTest::mouseClick(env.bar->RxSpeedButton16, Qt::LeftButton);
        const ParaFormat now = env.edit->ParagraphFormat();
        QCOMPARE(now.numbering, bulletedBefore ? int(ParaFormat::None) : int(ParaFormat::Bullet));
        QCOMPARE(now.leftIndent, leftIndentAfter);
        // The first indent is untouched by the bullet handler in every row.
        QCOMPARE(now.firstIndent, 20);
    }

    // Style buttons write even while the syncing flag is set; the alignment and bullet handlers
    // stop.
    void handlersWhileSyncing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("writes");
        QTest::newRow("F acts") << "RxSpeedButton9" << true;
        QTest::newRow("D acts") << "RxSpeedButton12" << true;
        QTest::newRow("Mitte stops") << "RxSpeedButton14" << false;
        QTest::newRow("Aufzählen stops") << "RxSpeedButton16" << false;
    }
    // The flag is set directly rather than through sync(), so it is still set when the click
    // arrives.
    void handlersWhileSyncing()
    {
        QFETCH(QString, button);
        QFETCH(bool, writes);
        BarEnv env;
        env.setText(QStringLiteral("abc"));
        env.edit->SetSelection(0, 3);
        env.edit->SetModified(false);
        QSignalSpy changes(env.edit, &RichEdit::ContentsChanged);
        env.active.SetSyncing(true);
        QTest::mouseClick(env.button(button), Qt::LeftButton);
        QCOMPARE(changes.count() > 0, writes);
        QCOMPARE(beepCount(), 0);
    }

    // While syncing, a size that is no number is neither applied nor reported, and a font name set
    // on the box is not applied, yet the box still sends the name out.
    void boxesWhileSyncingDoNothing()
    {
        BarEnv env;
        env.setText(QStringLiteral("abc"));
        env.edit->SetSelection(0, 3);
        env.active.SetSyncing(true);
        const CharFormat before = env.edit->SelectionFormat();
        env.bar->ComboBox2->setEditText(QStringLiteral("kein"));
        // The change handler is called directly, because setEditText alone does not apply a size.
        env.bar->ComboBox2Change();
        env.bar->FontComboBox1->SetFontName(QStringLiteral("Courier New"));
        QCOMPARE(env.edit->SelectionFormat(), before);
        QVERIFY(env.messages().isEmpty());
        QCOMPARE(env.listFontNames.last(), QStringLiteral("Courier New"));
    }

    // Each click applies the size shown in the box and then steps the display. "up twice from 12"
    // applies 12 and then 13 and ends showing 14. The arrows stop at 1 and 1000.
    void arrows_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QList<int>>("appliedSizes");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<int>("messages");
        QTest::newRow("up twice from 12") << "12" << QList<int>{+1, +1} << QList<int>{12, 13} << "14" << 0;
        QTest::newRow("down from 12") << "12" << QList<int>{-1} << QList<int>{12} << "11" << 0;
        QTest::newRow("up at 1000 stays") << "1000" << QList<int>{+1} << QList<int>{1000} << "1000" << 0;
        QTest::newRow("down at 1 stays") << "1" << QList<int>{-1} << QList<int>{1} << "1" << 0;
        // Sizes a file cannot keep are refused with the message; the arrows
        // step from the nearest size they reach.
        QTest::newRow("down at 0") << "0" << QList<int>{-1} << QList<int>{20} << "1" << 1;
        // 5000 is refused with one message, so the selection keeps its 20; the down arrow then
        // steps from the upper limit and shows 999.
        QTest::newRow("above the range") << "5000" << QList<int>{-1} << QList<int>{20} << "999" << 1;
        // "$10" is read as hexadecimal 16 and applied; the up arrow then shows 17.
        QTest::newRow("hexadecimal") << "$10" << QList<int>{+1} << QList<int>{16} << "17" << 0;
        // No number: the size stays, the message shows, and the arrows step
        // from where they were last (11 at start).
        QTest::newRow("not a number") << "zwölf" << QList<int>{+1} << QList<int>{20} << "12" << 1;
    }
    // The selection starts at size 20, so 20 among the applied sizes means the click wrote
    // nothing.
    void arrows()
    {
        QFETCH(QString, shown);
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, appliedSizes);
        QFETCH(QString, shownAfter);
        QFETCH(int, messages);
        BarEnv env;
        env.selectTextOfSize(QStringLiteral("abc"), 20);
        env.bar->ComboBox2->setEditText(shown);
        QList<int> applied;
        for (int step : steps) {
            // UpDown1's own up or down button is clicked, not the combo box.
            QTest::mouseClick(step > 0 ? env.bar->UpDown1->UpButton : env.bar->UpDown1->DownButton, Qt::LeftButton);
            applied << env.edit->SelectionFormat().size();
        }
        QCOMPARE(applied, appliedSizes);
        QCOMPARE(env.bar->ComboBox2->currentText(), shownAfter);
        QCOMPARE(env.messages().size(), messages);
    }

    // Every key applies at once. For " 24" the lone blank is refused and 20 stays, then " 2" gives
    // 2 and " 24" gives 24. For "5000" the sizes run 5, 50, 500, and 5000 is refused, so 500
    // stays.
    void typing_data()
    {
        QTest::addColumn<QString>("keys"); // \b: backspace
        QTest::addColumn<QList<int>>("appliedSizes");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("14: 1, then 14") << "14" << QList<int>{1, 14} << QStringList{};
        QTest::newRow("leading blank") << " 24" << QList<int>{20, 2, 24}
                                       << QStringList{"' ' ist kein gültiger Integerwert."};
        QTest::newRow("trailing blank") << "24 " << QList<int>{2, 24, 24}
                                        << QStringList{"'24 ' ist kein gültiger Integerwert."};
        QTest::newRow("emptied") << "\b" << QList<int>{20} << QStringList{"'' ist kein gültiger Integerwert."};
        QTest::newRow("typed past an error") << "x\b7" << QList<int>{20, 20, 7}
                                             << QStringList{"'x' ist kein gültiger Integerwert.",
                                                            "'' ist kein gültiger Integerwert."};
        // Only sizes a file keeps: 1 to 1638 points.
        const QString outOfRange = QStringLiteral("Die Schriftgröße muss zwischen 1 und 1638 Punkt liegen.");
        QTest::newRow("negative") << "-5" << QList<int>{20, 20}
                                  << QStringList{"'-' ist kein gültiger Integerwert.", outOfRange};
        QTest::newRow("0") << "0" << QList<int>{20} << QStringList{outOfRange};
        QTest::newRow("5000") << "5000" << QList<int>{5, 50, 500, 500} << QStringList{outOfRange};
        // 1638 is the largest size accepted; 1639 is refused and 163 stays.
        QTest::newRow("1638, the largest") << "1638" << QList<int>{1, 16, 163, 1638} << QStringList{};
        QTest::newRow("1639") << "1639" << QList<int>{1, 16, 163, 163} << QStringList{outOfRange};
        QTest::newRow("1, the smallest") << "1" << QList<int>{1} << QStringList{};
    }
    // The window is activated and the line edit focused so the simulated keys reach it; selecting
    // all lets the first key replace the shown text.
    void typing()
    {
        QFETCH(QString, keys);
        QFETCH(QList<int>, appliedSizes);
        QFETCH(QStringList, messages);
        BarEnv env;
        env.selectTextOfSize(QStringLiteral("abc"), 20);
        QLineEdit *line = env.bar->ComboBox2->lineEdit();
        env.window.activateWindow();
        line->setFocus();
        line->selectAll();
        QList<int> applied;
        for (QChar c : keys) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(line, Qt::Key_Backspace);
            else
                QTest::keyClicks(line, QString(c));
            // The selection's size is read after each key, giving one entry per character of keys.
            applied << env.edit->SelectionFormat().size();
        }
        QCOMPARE(applied, appliedSizes);
        QCOMPARE(env.messages(), messages);
        // Leaving the box applies nothing more.
        const int last = env.edit->SelectionFormat().size();
        QSignalSpy changes(env.edit, &RichEdit::ContentsChanged);
        env.edit->setFocus();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(env.edit->SelectionFormat().size(), last);
        // Saved and opened again, the text has the size the box gave it.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("size.rtf"));
        // A save and reload checks that the size given by the box survives in the file.
        env.edit->SaveFile(path);
        RichEdit reopened;
        reopened.LoadFile(path);
        reopened.SetSelection(0, 3);
        QCOMPARE(reopened.SelectionFormat().size(), last);
    }

    // A text written by the program, followed by a sync, sends no change; only a pick from the
    // list applies.
    void sizePickAndProgramWrites()
    {
        BarEnv env;
        env.setText(QStringLiteral("abc"));
        env.edit->SetSelection(0, 3);
        QSignalSpy changes(env.edit, &RichEdit::ContentsChanged);
        env.bar->ComboBox2->setEditText(QStringLiteral("30")); // the program's write
        env.sync();
        QCOMPARE(changes.count(), 0);
        // Index 10 of the size list is "72", which the pick must both show and apply.
        pickFromList(env.bar->ComboBox2, 10); // "72"
        QCOMPARE(env.bar->ComboBox2->currentText(), QStringLiteral("72"));
        QCOMPARE(env.edit->SelectionFormat().size(), 72);
    }

    // picks are list indices and notifications counts the box's Change signals. Picking the entry
    // already shown, or the same colour twice, sends nothing, so "red twice" counts 1 and "the
    // current colour" leaves the automatic colour on.
    void colourBox_data()
    {
        QTest::addColumn<QList<int>>("picks");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<bool>("autoColorAfter");
        QTest::addColumn<QColor>("colorAfter");
        QTest::newRow("the current colour") << QList<int>{0} << 0 << true << QColor();
        QTest::newRow("red, then black") << QList<int>{9, 0} << 2 << false << QColor(Qt::black);
        QTest::newRow("red twice") << QList<int>{9, 9} << 1 << false << QColor(255, 0, 0);
        QTest::newRow("navy") << QList<int>{4} << 1 << false << QColor(0, 0, 128);
    }
    // The spy counts only the box's Change signal; the selection's format is checked afterwards.
    void colourBox()
    {
        QFETCH(QList<int>, picks);
        QFETCH(int, notifications);
        QFETCH(bool, autoColorAfter);
        QFETCH(QColor, colorAfter);
        BarEnv env;
        env.setText(QStringLiteral("abc"));
        env.edit->SetSelection(0, 3);
        QSignalSpy changes(env.bar->ColorComboBox1, &TColorComboBox::Change);
        for (int pick : picks)
            pickFromList(env.bar->ColorComboBox1, pick);
        QCOMPARE(changes.count(), notifications);
        const CharFormat f = env.edit->SelectionFormat();
        QCOMPARE(f.autoColor, autoColorAfter);
        // The colour is compared only when the automatic colour is off.
        if (!autoColorAfter)
            QCOMPARE(f.color, colorAfter);
        // A sync leaves the colour box alone.
        const QColor shown = env.bar->ColorComboBox1->ColorValue();
        // The caret moves to the start and a sync runs; the colour box must keep the colour it
        // showed.
        env.edit->SetSelection(0, 0);
        env.sync();
        QCOMPARE(env.bar->ColorComboBox1->ColorValue(), shown);
    }

    void fontPick()
    {
        BarEnv env;
        env.setText(QStringLiteral("abc"));
        env.edit->SetSelection(0, 3);
        // findText returns -1 when the list lacks the name, which the QVERIFY below turns into a
        // failure before the pick.
        const int courier = env.bar->FontComboBox1->findText(QStringLiteral("Courier New"));
        QVERIFY(courier >= 0);
        // The pick writes the name into the selection and sends it out exactly once.
        pickFromList(env.bar->FontComboBox1, courier);
        QCOMPARE(env.edit->SelectionFormat().name, QStringLiteral("Courier New"));
        QCOMPARE(env.listFontNames, QStringList{QStringLiteral("Courier New")});
    }

    // With no active document each of the eight buttons beeps once but still changes state.
    // Clicking 13, 14 and 15 in turn leaves 15 down in the alignment group.
    void noDocument()
    {
        BarEnv env;
        env.active.SetActiveEdit(nullptr);
        TFormatBar *bar = env.bar;
        const QList<QToolButton *> buttons{bar->RxSpeedButton9, bar->RxSpeedButton10, bar->RxSpeedButton11,
                                           bar->RxSpeedButton12, bar->RxSpeedButton13, bar->RxSpeedButton14,
                                           bar->RxSpeedButton15, bar->RxSpeedButton16};
        for (QToolButton *b : buttons)
            QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(beepCount(), 8);
        // The buttons still changed their state.
        QVERIFY(bar->RxSpeedButton9->isChecked());
        QVERIFY(bar->RxSpeedButton16->isChecked());
        QCOMPARE(bar->AlignmentGroup->checkedButton(), bar->RxSpeedButton15);

        // The boxes do nothing, not even complain, and do not beep; the font
        // box still sets the list's font.
        QLineEdit *line = bar->ComboBox2->lineEdit();
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::mouseClick(bar->UpDown1->UpButton, Qt::LeftButton);
        pickFromList(bar->ColorComboBox1, 9);
        // Picking in the font box without a document still sends the name out, and that is the
        // only name recorded.
        pickFromList(bar->FontComboBox1, bar->FontComboBox1->findText(QStringLiteral("Times New Roman")));
        QCOMPARE(beepCount(), 8);
        QVERIFY(env.messages().isEmpty());
        QCOMPARE(env.listFontNames, QStringList{QStringLiteral("Times New Roman")});
    }
};

// QTEST_MAIN creates the application object before running each slot of tst_FormatBar.
QTEST_MAIN(tst_FormatBar)
#include "tst_formatbar.moc"
