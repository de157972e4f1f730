// The controls of the format bar: font box, editable size box, up/down
// arrows, colour box, the list of font families, and how a format keeps
// sizes the text cannot be drawn at.
#include "toolrequired.h"
#include "widgets/designer.h"
#include "model/docformat.h"
#include "model/rtf/rtfreader.h"
#include "model/rtf/rtfwriter.h"
#include "system/fonts.h"
#include "format/formatcontrols.h"
#include "widgets/richedit.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <climits>

// Checks the format bar's controls one at a time, outside any frame: the family list built from
// installed fonts, the font box's name matching and rebuild, the editable size box's
// notifications, the up/down arrows stepping a number in an associated box, the colour box's fixed
// swatches, and how a rich edit keeps point sizes it cannot draw. Most slots are data-driven: each
// *_data slot declares columns and rows, and QTest runs the slot of the same name once per row,
// reading the values through QFETCH. Where notifications are counted, the QSignalSpy is attached
// only after setup, so only the call under test is counted.
class tst_FormatControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In row one, four installed families yield ten entries, so extra names join the installed
    // ones; in row three DejaVu Serif brings none. Row two expects Arial only once, although it is
    // both installed and among the added names. Row four expects a sort that ignores case, with
    // duplicates dropped: "Alpha", given twice, appears once and comes before "beta".
    void fontBoxFamilies_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("stand-ins give their names")
            << QStringList{"Liberation Serif", "DejaVu Sans", "Liberation Sans", "Liberation Mono"}
            << QStringList{"Arial", "Courier", "Courier New", "DejaVu Sans", "Helvetica", "Liberation Mono",
                           "Liberation Sans", "Liberation Serif", "Times", "Times New Roman"};
        QTest::newRow("the real font is listed once")
            << QStringList{"Arial", "Liberation Sans"} << QStringList{"Arial", "Helvetica", "Liberation Sans"};
        QTest::newRow("no stand-in, no name") << QStringList{"DejaVu Serif"} << QStringList{"DejaVu Serif"};
        QTest::newRow("sorted without regard to case, each once")
            << QStringList{"zeta", "Alpha", "beta", "Alpha"} << QStringList{"Alpha", "beta", "zeta"};
    }
    void fontBoxFamilies()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, listed);
        // The comparison is of whole lists, so order and duplicates both count.
        QCOMPARE(::fontBoxFamilies(installed), listed);
    }

    // Rows give the entry shown before, the name passed to SetFontName, the index expected
    // afterwards and the number of Change signals. Matching ignores case and takes the first hit,
    // so "Mixed" and even the exact "MIXED" both select index 2. Only a name equal to the shown
    // text, case included, fires nothing; "ARIAL" selects index 0 again but still counts as one
    // change.
    void fontNameSetting_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<int>("notifications");
        // The list: 0 "Arial", 1 "Courier New", 2 "mixed", 3 "MIXED"
        QTest::newRow("same text: nothing") << "Arial" << "Arial" << 0 << 0;
        QTest::newRow("other case selects it again") << "Arial" << "ARIAL" << 0 << 1;
        QTest::newRow("first match without case") << "Arial" << "Mixed" << 2 << 1;
        QTest::newRow("exact second spelling still the first") << "Arial" << "MIXED" << 2 << 1;
        // An unknown name leaves no entry selected (index -1) and still counts as a change.
        QTest::newRow("unknown: no entry") << "Arial" << "Nirgendwo" << -1 << 1;
        QTest::newRow("empty while empty: nothing") << "" << "" << -1 << 0;
        QTest::newRow("empty clears") << "Courier New" << "" << -1 << 1;
    }
    void fontNameSetting()
    {
        QFETCH(QString, shown);
        QFETCH(QString, set);
        QFETCH(int, selectedAfter);
        QFETCH(int, notifications);
        TFontComboBox box;
        box.Rebuild({"Arial", "Courier New", "mixed", "MIXED"});
        // findText uses exact, case-sensitive matching and no item is empty, so the empty row
        // starts with nothing selected.
        box.setCurrentIndex(box.findText(shown));
        QCOMPARE(box.FontName(), shown);
        // Attached after the first selection, so only notifications from SetFontName are counted.
        QSignalSpy changes(&box, &TFontComboBox::Change);
        box.SetFontName(set);
        QCOMPARE(box.currentIndex(), selectedAfter);
        // With nothing selected, FontName must return a null QString rather than the text of any
        // item.
        QCOMPARE(box.FontName(), selectedAfter < 0 ? QString() : box.itemText(selectedAfter));
        QCOMPARE(changes.count(), notifications);
    }

    // Rebuild keeps the shown entry silently when the new list still holds it with the same
    // spelling. A name that is gone empties the box and fires one Change. A name present only in
    // another case is taken in its new spelling, and that also counts as a change.
    void fontBoxRebuild_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<int>("notifications");
        QTest::newRow("still there") << "Courier New" << QStringList{"Courier New", "Zapf"} << "Courier New" << 0;
        QTest::newRow("gone") << "Courier New" << QStringList{"Arial"} << "" << 1;
        QTest::newRow("now in another case") << "Courier New" << QStringList{"COURIER NEW"} << "COURIER NEW" << 1;
        QTest::newRow("nothing shown stays empty") << "" << QStringList{"Arial"} << "" << 0;
    }
    void fontBoxRebuild()
    {
        QFETCH(QString, shown);
        QFETCH(QStringList, families);
        QFETCH(QString, shownAfter);
        QFETCH(int, notifications);
        TFontComboBox box;
        box.Rebuild({"Arial", "Courier New"});
        box.setCurrentIndex(box.findText(shown));
        QSignalSpy changes(&box, &TFontComboBox::Change);
        box.Rebuild(families);
        QCOMPARE(box.FontName(), shownAfter);
        // The box holds exactly the given families afterwards, so nothing from the earlier list
        // survives the rebuild.
        QCOMPARE(box.count(), families.size());
        QCOMPARE(changes.count(), notifications);
    }

    // Runs against the real font database. For each listed family that is actually installed, an
    // icon must be present exactly when the family is scalable; listed names that are not
    // installed are skipped in that check.
    void fontBoxOnThisSystem()
    {
        TFontComboBox box;
        QVERIFY(!box.isEditable());
        const QStringList installed = QFontDatabase::families();
        for (int i = 0; i < box.count(); ++i) {
            const QString family = box.itemText(i);
            if (installed.contains(family))
                QCOMPARE(!box.itemIcon(i).isNull(), QFontDatabase::isScalable(family));
        }
        // The Arial lookup below depends on Liberation Sans being installed, so without it the
        // slot goes through VELKOR_REQUIRE_TOOL with that reason.
        if (!installed.contains(QStringLiteral("Liberation Sans")))
            VELKOR_REQUIRE_TOOL("Liberation Sans is not installed");
        QVERIFY(box.findText(QStringLiteral("Arial")) >= 0);
    }

    void editBoxNotifies()
    {
        // The box needs a shown, active window and a second widget to take the focus, so that
        // focus can really leave the box.
        QWidget window;
        auto *box = new TEditComboBox(&window);
        auto *other = new QLineEdit(&window);
        other->move(0, 40);
        box->addItems({"8", "12", "14"});
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy changes(box, &TEditComboBox::Change);
        QStringList seen;
        // The spy counts notifications, and this lambda records the text present at each one, so
        // both their order and their content are checked.
        connect(box, &TEditComboBox::Change, box, [&] { seen << box->currentText(); });

        box->setEditText(QStringLiteral("30")); // the program's write
        QCOMPARE(changes.count(), 0);
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        // Selecting everything first makes "1" replace "30". Each key then notifies with the text
        // so far: "1", then "14", and Backspace goes back to "1".
        QTest::keyClicks(box->lineEdit(), QStringLiteral("14"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(seen, (QStringList{"1", "14", "1"}));
        QTest::keyClicks(box->lineEdit(), QStringLiteral("2"));
        other->setFocus(); // leaving "12", the text of an item: no pick
        QTRY_VERIFY(other->hasFocus());
        // The fourth entry comes from typing "2"; focus leaving the box adds no further
        // notification.
        QCOMPARE(seen, (QStringList{"1", "14", "1", "12"}));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down); // a pick from the list by key
        // The Down key moves to another item and gives exactly one more notification, carrying the
        // new current text.
        QCOMPARE(seen.size(), 5);
        QCOMPARE(seen.last(), box->currentText());
    }

    // A click steps from the number shown in the box when it parses, otherwise from Position, and
    // the result stays within Min..Max (0..1000) without wrapping. "-7" is brought into range
    // first and then stepped: 0 plus one gives 1. "abc" and "" fall back to Position 40, giving 41
    // up and 39 down.
    void upDown_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("steps from the box") << 11 << "12" << +1 << "13";
        QTest::newRow("down from the box") << 11 << "12" << -1 << "11";
        QTest::newRow("no wrap at Max") << 11 << "1000" << +1 << "1000";
        QTest::newRow("no wrap at Min") << 11 << "0" << -1 << "0";
        QTest::newRow("below Min comes in") << 11 << "-7" << +1 << "1";
        QTest::newRow("no number: from the position") << 40 << "abc" << +1 << "41";
        QTest::newRow("empty: from the position") << 40 << "" << -1 << "39";
    }
    void upDown()
    {
        QFETCH(int, position);
        QFETCH(QString, shown);
        QFETCH(int, delta);
        QFETCH(QString, shownAfter);
        QComboBox box;
        box.setEditable(true);
        TUpDown arrows;
        arrows.Min = 0;
        arrows.Max = 1000;
        arrows.Position = position;
        arrows.Associate = &box;
        box.setEditText(shown);
        QStringList seenWhileChanging;
        // Records the box's text as Changing fires; it must still be the old text, so the signal
        // comes before the box is updated.
        connect(&arrows, &TUpDown::Changing, &arrows, [&](bool *) { seenWhileChanging << box.currentText(); });
        QTest::mouseClick(delta > 0 ? arrows.UpButton : arrows.DownButton, Qt::LeftButton);
        QCOMPARE(seenWhileChanging, QStringList{shown});
        QCOMPARE(box.currentText(), shownAfter);
        // Position follows the new text, so the arrows and the box stay in step after every click.
        QCOMPARE(arrows.Position, shownAfter.toInt());
    }

    void colourBoxSwatches()
    {
        TColorComboBox box;
        // Sixteen swatches in a fixed order; each must be stored as item data and carry a
        // non-empty text.
        const QList<QRgb> expected{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        QCOMPARE(box.count(), expected.size());
        for (int i = 0; i < box.count(); ++i) {
            QCOMPARE(box.itemData(i).value<QColor>(), QColor(expected[i]));
            QVERIFY(!box.itemText(i).isEmpty()); // for screen readers
        }
        // The first swatch is selected at start, and ColorValue reports it as black.
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.ColorValue(), QColor(Qt::black));
        QSignalSpy changes(&box, &TColorComboBox::Change);
        // The value set equals expected[9], 0xFF0000, so it selects that swatch without a Change
        // notification.
        box.SetColorValue(QColor(255, 0, 0));
        QCOMPARE(box.ColorValue(), QColor(255, 0, 0));
        QCOMPARE(changes.count(), 0);
        // A pick of the colour set by the program is no change.
        Q_EMIT box.activated(9);
        QCOMPARE(changes.count(), 0);
    }

    // Sizes are kept as written; the text is drawn within bounds. Saved, a
    // size comes back as it was kept where RTF holds it, else as it was drawn.
    void sizesKeptAndDrawnWithinBounds_data()
    {
        // drawnAt is the point size the text layout receives, and savedAs is the size read back
        // after an RTF round trip. Sizes from 1 to 1638 pass through unchanged. Zero and negative
        // sizes, down to INT_MIN, are drawn at kMinShownPoints and saved as 1. Sizes of 5000 and
        // more, up to INT_MAX, are drawn at kMaxShownPoints and saved as 1638.
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("drawnAt");
        QTest::addColumn<int>("savedAs");
        QTest::newRow("11") << 11 << 11.0 << 11;
        QTest::newRow("0") << 0 << docformat::kMinShownPoints << 1;
        QTest::newRow("negative") << -12 << docformat::kMinShownPoints << 1;
        QTest::newRow("-5") << -5 << docformat::kMinShownPoints << 1;
        QTest::newRow("smallest saved") << 1 << 1.0 << 1;
        QTest::newRow("largest drawn") << 1638 << 1638.0 << 1638;
        QTest::newRow("5000") << 5000 << docformat::kMaxShownPoints << 1638;
        QTest::newRow("beyond") << 100000 << docformat::kMaxShownPoints << 1638;
        QTest::newRow("INT_MAX") << INT_MAX << docformat::kMaxShownPoints << 1638;
        QTest::newRow("INT_MIN") << INT_MIN << docformat::kMinShownPoints << 1;
    }
    void sizesKeptAndDrawnWithinBounds()
    {
        QFETCH(int, points);
        QFETCH(double, drawnAt);
        QFETCH(int, savedAs);
        RichEdit edit;
        edit.InsertPlainText(QStringLiteral("abc"));
        edit.SetSelection(0, 3);
        CharFormat f;
        f.setSize(points);
        edit.SetSelectionFormat(f, FSize);
        // SelectionFormat reports the size exactly as set, even when it is out of range, while the
        // QTextCharFormat underneath holds the bounded size.
        QCOMPARE(edit.SelectionFormat().size(), points);
        QTextCursor c(edit.document());
        c.setPosition(1);
        // Both the format's own point size and the font built from it must carry the bounded
        // value.
        QCOMPARE(c.charFormat().fontPointSize(), drawnAt);
        QCOMPARE(c.charFormat().font().pointSizeF(), drawnAt);
        QTextDocument back;
        // Writes the document to RTF and reads it into a fresh QTextDocument; the read must
        // succeed before the size is checked.
        QVERIFY(rtf::read(rtf::write(*edit.document()), &back));
        QTextCursor r(&back);
        r.setPosition(1);
        // sizeTwips counts twentieths of a point, so a saved size of 11 points compares as 220.
        QCOMPARE(docformat::sizeTwips(r.charFormat(), 0), qint64(savedAs) * 20);
        // A later size set by Qt alone wins over the kept one.
        c.setPosition(0);
        c.setPosition(3, QTextCursor::KeepAnchor);
        QTextCharFormat plain;
        plain.setFontPointSize(14);
        // The merge goes through the QTextCursor, bypassing RichEdit, and covers all three
        // characters.
        c.mergeCharFormat(plain);
        QCOMPARE(edit.SelectionFormat().size(), 14);
    }

    // A format change over a large selection (which the control lays out
    // anew in steps) and its undo keep text, formats and layout right.
    void largeSelectionFormatAndUndo()
    {
        RichEdit edit;
        // The widget is shown at a fixed size so that real line wrapping takes place and
        // LineFromChar counts wrapped lines.
        edit.resize(400, 300);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        const QString line = QStringLiteral("Eine Zeile mit etwas Text darin, lang genug zum Umbrechen.\n");
        edit.InsertPlainText(line.repeated(3000)); // about 180,000 characters
        const int length = edit.TextLength();
        // The italic run from 10 to 15 gives undo a distinct format to bring back, distinguishing
        // the restored state from plain text.
        edit.SetSelection(10, 5);
        CharFormat italic;
        italic.style = CharFormat::Italic;
        edit.SetSelectionFormat(italic, FStyle);
        // The line count at the end of the text before the large change; after the change and
        // after each undo it must match this figure.
        const int linesBefore = edit.LineFromChar(length);
        QVERIFY(linesBefore >= 3000);

        edit.SetSelection(0, length);
        CharFormat bold;
        bold.style = CharFormat::Bold;
        edit.SetSelectionFormat(bold, FStyle);
        // Bold must now be shared by all of the text, with the length and the line count
        // unchanged.
        QCOMPARE(edit.SelectionFormat().style, int(CharFormat::Bold));
        QCOMPARE(edit.TextLength(), length);
        QCOMPARE(edit.LineFromChar(length), linesBefore);
        QVERIFY(edit.document()->documentLayout()->documentSize().height() > 0);

        // A single undo step restores the whole-text change.
        edit.Undo();
        QCOMPARE(edit.TextLength(), length);
        edit.SetSelection(10, 5);
        QCOMPARE(edit.SelectionFormat().style, int(CharFormat::Italic));
        edit.SetSelection(0, length);
        // Style 0 over the whole text means no style is shared by every character any more,
        // because only 10..15 is italic.
        QCOMPARE(edit.SelectionFormat().style, 0);
        QCOMPARE(edit.LineFromChar(length), linesBefore);
        // The same for a paragraph format.
        ParaFormat centred;
        centred.alignment = ParaFormat::Center;
        edit.SetParagraphFormat(centred, FAlignment);
        // A collapsed selection near the end reads the last paragraph's format, so the centring
        // has to reach that far.
        edit.SetSelection(length - 3, 0);
        QCOMPARE(edit.ParagraphFormat().alignment, int(ParaFormat::Center));
        QCOMPARE(edit.LineFromChar(length), linesBefore);
        edit.Undo();
        QCOMPARE(edit.ParagraphFormat().alignment, int(ParaFormat::Left));
        // Typing still lays out and undoes as usual.
        edit.SetSelection(0, 0);
        // Typing at position 0 inserts two characters; its undo removes them and leaves the italic
        // run at 10..15 untouched, so typing forms its own undo step.
        QTest::keyClicks(&edit, QStringLiteral("xy"));
        QCOMPARE(edit.TextLength(), length + 2);
        edit.Undo();
        QCOMPARE(edit.TextLength(), length);
        edit.SetSelection(10, 5);
        QCOMPARE(edit.SelectionFormat().style, int(CharFormat::Italic));
    }
};

QTEST_MAIN(tst_FormatControls)
#include "tst_formatcontrols.moc"
