// The clipboard history panel: what cut and copy record, the field with the
// clipboard's text, the two delete buttons, appending an entry to the
// document, the one-row picture of long and multi-line entries.
#include "frametestenv.h"
#include "panels/clipboardhistory.h"
#include "widgets/errordisplay.h"
#include "widgets/richedit.h"

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QToolButton>

namespace {

// Collects the entries in index order via Entry, for whole-list comparisons.
QStringList entries(const ClipboardHistory *history)
{
    QStringList out;
    for (int i = 0; i < history->EntryCount(); ++i)
        out << history->Entry(i);
    return out;
}

/// A new document window, settled as after the user opened it.
TForm2 *openDocument(FrameEnv &env)
{
    TForm2 *doc = env.newDocument();
    // Lets the events queued by opening the document run before the test acts on it.
    QCoreApplication::processEvents();
    return doc;
}

void doubleClickRow(QListWidget *list, int row)
{
    // Scrolling first keeps the item's rectangle inside the viewport, so the clicks land on it.
    QListWidgetItem *item = list->item(row);
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    // The press before the double-click selects, as with a real mouse.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class tst_ClipboardHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { commonInitTestCase(); }
    // Each slot starts with an empty clipboard; copyRecords relies on this to find no entry at the
    // start.
    void init() { QGuiApplication::clipboard()->clear(); }

    void rowText_data();
    void rowText();
    void startWithMultiLineText();
    void copyRecords();
    void pictureOnlyGivesEmptyEntry();
    void deleteOne();
    void deleteAll();
    void appendLine_data();
    void appendLine();
    void appendWithoutDocumentOrSelection();
    void fullListShowsError();
    void hugeEntryKeepsWholeText();
    void fieldTakesTyping();
};

void tst_ClipboardHistory::rowText_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("row");
    // Exactly RowChars characters, the longest row that needs no ellipsis.
    const QString full(ClipboardHistory::RowChars, QLatin1Char('x'));
    QTest::newRow("plain") << "abc" << "abc";
    QTest::newRow("empty") << "" << "";
    // CR LF, lone LF, lone CR and U+2029 each become one ¶. CR LF counts as one break, while LF CR
    // counts as two.
    QTest::newRow("CR LF") << "eins\r\nzwei" << "eins¶zwei";
    QTest::newRow("LF") << "eins\nzwei" << "eins¶zwei";
    QTest::newRow("CR") << "eins\rzwei" << "eins¶zwei";
    QTest::newRow("two CR LF") << "a\r\n\r\nb" << "a¶¶b";
    QTest::newRow("LF CR is two") << "a\n\rb" << "a¶¶b";
    QTest::newRow("final break") << "abc\r\n" << "abc¶";
    QTest::newRow("paragraph separator") << u"a\u2029b"_qs << "a¶b";
    QTest::newRow("tab kept") << "a\tb" << "a\tb";
    QTest::newRow("exactly full") << full << full;
    // One character over the limit cuts the row to RowChars characters and appends ….
    QTest::newRow("one more") << full + QLatin1Char('y') << full + QStringLiteral("…");
    QTest::newRow("CR LF beyond the row") << full + QStringLiteral("\r\n") << full + QStringLiteral("…");
    // RowChars CR LF pairs are twice RowChars raw characters but only RowChars breaks; the
    // expected full row of ¶ with no ellipsis shows that the limit counts converted characters.
    QTest::newRow("breaks count once") << QString(QStringLiteral("\r\n")).repeated(ClipboardHistory::RowChars)
                                       << QString(ClipboardHistory::RowChars, QChar(0x00B6));
    // A character outside the BMP is not cut in half at the end of the row.
    QTest::newRow("surrogate pair at the end")
        << QString(ClipboardHistory::RowChars - 1, QLatin1Char('x')) + u"\U0001F600z"_qs
        << QString(ClipboardHistory::RowChars - 1, QLatin1Char('x')) + QStringLiteral("…");
}

void tst_ClipboardHistory::rowText()
{
    QFETCH(QString, entry);
    QFETCH(QString, row);
    QCOMPARE(ClipboardHistory::RowText(entry), row);
}

void tst_ClipboardHistory::startWithMultiLineText()
{
    // The start with "abc" and with an empty clipboard is in the frame's tests.
    QGuiApplication::clipboard()->setText(QStringLiteral("eins\nzwei"));
    FrameEnv env;
    // The entry keeps the raw "\n"; only the list row and the field show the ¶ form.
    QCOMPARE(entries(clipboardHistoryOf(env.frame)), QStringList{"eins\nzwei"});
    QCOMPARE(TextListBox1(env.frame)->item(0)->text(), QStringLiteral("eins¶zwei"));
    QCOMPARE(Edit1(env.frame)->text(), QStringLiteral("eins¶zwei"));
}

void tst_ClipboardHistory::copyRecords()
{
    FrameEnv env;
    ClipboardHistory *history = clipboardHistoryOf(env.frame);
    TForm2 *doc = openDocument(env);
    QCOMPARE(history->EntryCount(), 0);
    doc->RichEdit1->setPlainText(QStringLiteral("x yz"));
    // Start 0 and length 1 select "x"; button 7 copies and leaves the text as it was.
    doc->RichEdit1->SetSelection(0, 1);
    env.frame->RxSpeedButton7->click();
    QCOMPARE(entries(history), QStringList{"x"});
    QCOMPARE(Edit1(env.frame)->text(), QStringLiteral("x"));

    // Nothing selected: the clipboard keeps "x", which is recorded again.
    doc->RichEdit1->SetSelection(2, 0);
    env.frame->RxSpeedButton7->click();
    QCOMPARE(entries(history), (QStringList{"x", "x"}));

    // While the panel is hidden, cuts are recorded too.
    Panel6(env.frame)->hide();
    doc->RichEdit1->SetSelection(2, 2);
    // Button 6 cuts the selected "yz", leaving "x ".
    env.frame->RxSpeedButton6->click();
    QCOMPARE(entries(history), (QStringList{"x", "x", "yz"}));
    QCOMPARE(Edit1(env.frame)->text(), QStringLiteral("yz"));
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("x "));

    // Another program's text shows at the next mouse release in a document,
    // without entering the history.
    QGuiApplication::clipboard()->setText(QStringLiteral("von außen"));
    // Releasing the mouse in the document makes the field show the clipboard's text; the history
    // count stays 3.
    QTest::mouseClick(doc->RichEdit1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(Edit1(env.frame)->text(), QStringLiteral("von außen"));
    QCOMPARE(history->EntryCount(), 3);
}

void tst_ClipboardHistory::pictureOnlyGivesEmptyEntry()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("alt"));
    FrameEnv env;
    TForm2 *doc = openDocument(env);
    QCOMPARE(Edit1(env.frame)->text(), QStringLiteral("alt"));
    // setMimeData takes ownership of this object, so it is not deleted here.
    auto *picture = new QMimeData;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    picture->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(picture);

    doc->RichEdit1->setPlainText(QStringLiteral("abc"));
    doc->RichEdit1->SetSelection(1, 0);
    // The clipboard still holds only the picture. The copy records an empty entry and empties the
    // field, without any dialog.
    env.frame->RxSpeedButton7->click();
    QCOMPARE(entries(clipboardHistoryOf(env.frame)), (QStringList{"alt", ""}));
    QCOMPARE(Edit1(env.frame)->text(), QString());
    QVERIFY(env.dialogs.asked.isEmpty());
}

void tst_ClipboardHistory::deleteOne()
{
    FrameEnv env;
    ClipboardHistory *history = clipboardHistoryOf(env.frame);
    for (const char *text : {"a", "b", "c"})
        history->AddEntry(QString::fromLatin1(text));

    QVERIFY(history->TextListBox1->selectedItems().isEmpty());
    // With no row selected, delete only beeps and removes nothing.
    RxSpeedButton17(env.frame)->click();
    QCOMPARE(beepCount(), 1);
    QCOMPARE(entries(history), (QStringList{"a", "b", "c"}));

    history->TextListBox1->setCurrentRow(1);
    RxSpeedButton17(env.frame)->click();
    // Still 1: deleting with a row selected does not beep.
    QCOMPARE(beepCount(), 1);
    QCOMPARE(entries(history), (QStringList{"a", "c"}));
}

void tst_ClipboardHistory::deleteAll()
{
    FrameEnv env;
    ClipboardHistory *history = clipboardHistoryOf(env.frame);
    history->AddEntry(QStringLiteral("a"));
    // An empty string is a real entry, counted and removed like any other.
    history->AddEntry(QString());
    RxSpeedButton18(env.frame)->click();
    QCOMPARE(history->EntryCount(), 0);
    // Clearing an already empty list does nothing and does not beep.
    RxSpeedButton18(env.frame)->click();
    QCOMPARE(history->EntryCount(), 0);
    QCOMPARE(beepCount(), 0);
}

void tst_ClipboardHistory::appendLine_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("key"); // 0: a double-click, else the key pressed on the list
    // Traced from the rows: without a final break the entry goes after a new CR LF. With a final
    // break, or an empty document, it comes before one. An empty entry leaves just the added
    // break.
    QTest::newRow("no final break") << "abc" << "x" << "abc\r\nx" << 0;
    QTest::newRow("final break") << "abc\n" << "x" << "abc\r\nx\r\n" << 0;
    QTest::newRow("empty document") << "" << "x" << "x\r\n" << 0;
    QTest::newRow("two lines") << "abc" << "eins\r\nzwei" << "abc\r\neins\r\nzwei" << 0;
    QTest::newRow("empty entry") << "abc" << "" << "abc\r\n" << 0;
    QTest::newRow("Enter") << "abc" << "x" << "abc\r\nx" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << "abc" << "x" << "abc\r\nx" << int(Qt::Key_Enter);
}

void tst_ClipboardHistory::appendLine()
{
    QFETCH(QString, document);
    QFETCH(QString, entry);
    QFETCH(QString, after);
    QFETCH(int, key);
    FrameEnv env;
    ClipboardHistory *history = clipboardHistoryOf(env.frame);
    // "davor" takes row 0, so the entry under test is row 1.
    history->AddEntry(QStringLiteral("davor"));
    history->AddEntry(entry);
    TForm2 *doc = openDocument(env);
    doc->RichEdit1->setPlainText(document);
    // The caret is placed away from the end, so the rows show that appending ignores its position.
    doc->RichEdit1->SetSelection(1, 0); // wherever the caret is

    if (key == 0) {
        doubleClickRow(history->TextListBox1, 1);
    } else {
        history->TextListBox1->setCurrentRow(1);
        history->TextListBox1->setFocus();
        // The keypad Enter needs KeypadModifier to arrive as it would from the keypad.
        QTest::keyClick(history->TextListBox1, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }

    QCOMPARE(doc->RichEdit1->GetText(), after);
    // Appending neither removes the entry nor moves the selection off row 1.
    QCOMPARE(history->EntryCount(), 2);
    QCOMPARE(history->TextListBox1->currentRow(), 1);
    QVERIFY(history->TextListBox1->item(1)->isSelected());
    QCOMPARE(beepCount(), 0);
    QVERIFY(env.dialogs.asked.isEmpty());
}

void tst_ClipboardHistory::appendWithoutDocumentOrSelection()
{
    FrameEnv env;
    ClipboardHistory *history = clipboardHistoryOf(env.frame);
    history->AddEntry(QStringLiteral("x"));
    // No document: a beep, whether or not an entry is selected.
    doubleClickRow(history->TextListBox1, 0);
    QCOMPARE(beepCount(), 1);

    TForm2 *doc = openDocument(env);
    doc->RichEdit1->setPlainText(QStringLiteral("abc"));
    history->TextListBox1->clearSelection();
    // Below the only entry: nothing selected, a beep.
    const QPoint below(5, history->TextListBox1->viewport()->height() - 3);
    QVERIFY(!history->TextListBox1->itemAt(below));
    QTest::mouseClick(history->TextListBox1->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseDClick(history->TextListBox1->viewport(), Qt::LeftButton, {}, below);
    // The second beep; the document text is unchanged.
    QCOMPARE(beepCount(), 2);
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("abc"));
    QVERIFY(env.dialogs.asked.isEmpty());
}

void tst_ClipboardHistory::fullListShowsError()
{
    FrameEnv env;
    ClipboardHistory *history = clipboardHistoryOf(env.frame);
    TForm2 *doc = openDocument(env);
    history->AddEntry(QStringLiteral("voll"));
    history->ShowText(QStringLiteral("voll"));
    // Capacity 1 with one entry already stored leaves no room for the next copy.
    history->SetCapacity(1);

    doc->RichEdit1->setPlainText(QStringLiteral("neu"));
    doc->RichEdit1->SelectAll();
    env.frame->RxSpeedButton7->click();

    const auto shown = env.dialogs.askedOf(QStringLiteral("message"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("Kann Zeile nicht einfügen."));
    QCOMPARE(shown.first().icon, MsgIcon::Error);
    // The full list keeps its entry, and the field keeps its old text too.
    QCOMPARE(entries(history), QStringList{"voll"});
    QCOMPARE(Edit1(env.frame)->text(), QStringLiteral("voll"));
    // The copy itself has taken place.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("neu"));
}

void tst_ClipboardHistory::hugeEntryKeepsWholeText()
{
    FrameEnv env;
    ClipboardHistory *history = clipboardHistoryOf(env.frame);
    QString huge;
    // 20,000 lines of about 25 characters, far beyond one row.
    for (int i = 0; i < 20000; ++i)
        huge += QStringLiteral("Zeile %1 mit etwas Text\n").arg(i);
    QGuiApplication::clipboard()->setText(huge);
    env.frame->RememberClipboard();

    QCOMPARE(history->Entry(0), huge);
    const QString row = history->TextListBox1->item(0)->text();
    // RowChars characters plus the one ellipsis.
    QCOMPARE(row.size(), ClipboardHistory::RowChars + 1);
    QVERIFY(row.startsWith(QStringLiteral("Zeile 0 mit etwas Text¶Zeile 1")));
    QVERIFY(row.endsWith(QStringLiteral("…")));
    QCOMPARE(Edit1(env.frame)->text(), row);

    TForm2 *doc = openDocument(env);
    history->TextListBox1->setCurrentRow(0);
    clipboardHistoryOf(env.frame)->TextListBox1DblClick();
    // Each of the entry's LF is counted as CR LF, hence size plus the LF count, and 2 more for the
    // break the append adds; the whole entry arrives, not the cut row.
    QCOMPARE(doc->RichEdit1->TextLength(), int(huge.size() + huge.count(QLatin1Char('\n'))) + 2);
}

void tst_ClipboardHistory::fieldTakesTyping()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    FrameEnv env;
    QLineEdit *field = Edit1(env.frame);
    QVERIFY(!field->isReadOnly());
    field->setFocus();
    // Moves the cursor to the end without selecting, so the typing appends instead of replacing.
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("def"));
    QCOMPARE(field->text(), QStringLiteral("abcdef"));
    // Typing in the field changes neither the history nor the clipboard.
    QCOMPARE(entries(clipboardHistoryOf(env.frame)), QStringList{"abc"});
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    // The next clipboard read replaces what was typed.
    env.frame->ShowClipboardText();
    QCOMPARE(field->text(), QStringLiteral("abc"));
}

QTEST_MAIN(tst_ClipboardHistory)
#include "tst_clipboardhistory.moc"
