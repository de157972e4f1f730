// The special characters panel: the category rule, the two lists, inserting
// by double-click into the active document, the undefined Windows-1252 codes
// and the list's font.
#include "frametestenv.h"
#include "panels/specialchars.h"
#include "system/codepages.h"
#include "widgets/errordisplay.h"
#include "widgets/richedit.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

namespace {

// Returns the item texts in row order.
QStringList listItems(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

/// A new document window, settled as after the user opened it.
TForm2 *openDocument(FrameEnv &env)
{
    TForm2 *doc = env.newDocument();
    // Lets the new window's queued events run before the test acts on it.
    QCoreApplication::processEvents();
    return doc;
}

void doubleClickItem(QListWidget *list, QListWidgetItem *item)
{
    // Scrolls first so the item's rectangle lies inside the viewport before clicks are aimed at
    // its centre.
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    // The press before the double-click selects, as with a real mouse.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void doubleClickItem(QListWidget *list, const QString &text)
{
    // An exact, case-sensitive match that must find exactly one item, so "ä" is never taken for
    // "Ä". If it does not, QVERIFY2 returns and nothing is clicked.
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("no single item %1").arg(text)));
    doubleClickItem(list, found.first());
}

/// Types into the category box as a user does, after emptying it.
QList<int> typeCategory(QComboBox *box, QListWidget *list, const QString &text)
{
    // The list count is recorded for the emptied box and then after each keystroke. The result has
    // one entry more than the text has characters, for example {0, 0, 0, 0, 11} for "html".
    box->lineEdit()->clear();
    QList<int> counts{int(list->count())};
    for (QChar c : text) {
        QTest::keyClicks(box->lineEdit(), QString(c));
        counts << int(list->count());
    }
    return counts;
}

} // namespace

class tst_SpecialChars : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { commonInitTestCase(); }
    // The clipboard starts empty in every test. Tests that insert characters check it afterwards
    // to show the clipboard was not used.
    void init() { QGuiApplication::clipboard()->clear(); }

    void categoryOf_data();
    void categoryOf();
    void ansiListAtStart();
    void typedCategory_data();
    void typedCategory();
    void pickedCategory();
    void insert_data();
    void insert();
    void noDocumentBeeps();
    void noSelectionShowsIndexError();
    void noCategoryDoesNothing();
    void undefinedCodesAreDrawn();
    void invisibleCharactersHaveNames_data();
    void invisibleCharactersHaveNames();
    void undefinedCodesSurviveSaving_data();
    void undefinedCodesSurviveSaving();
    void listFontFollowsName();
};

// Only the exact words ANSI or HTML, in any ASCII case, pick a category. Blanks, a prefix or
// longer text give None.
void tst_SpecialChars::categoryOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("category");
    const int none = int(SpecialChars::Category::None);
    const int ansi = int(SpecialChars::Category::Ansi);
    const int html = int(SpecialChars::Category::Html);
    QTest::newRow("ANSI") << "ANSI" << ansi;
    QTest::newRow("Ansi") << "Ansi" << ansi;
    QTest::newRow("aNsI") << "aNsI" << ansi;
    QTest::newRow("html") << "html" << html;
    QTest::newRow("HTML") << "HTML" << html;
    QTest::newRow("blank before") << " ANSI" << none;
    QTest::newRow("blank after") << "HTML " << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("prefix") << "HTM" << none;
    QTest::newRow("longer") << "ANSIX" << none;
    // Only a to z change case: a dotless or accented letter stays different.
    QTest::newRow("umlaut") << "änsi" << none;
    QTest::newRow("dotless i") << u"ansı"_qs << none;
    QTest::newRow("fullwidth") << u"ＡＮＳＩ"_qs << none;
}

// Besides the pure function, the panel's list must match the category: 224 items for ANSI (codes
// 32 to 255), 11 for HTML and none otherwise. No item is preselected.
void tst_SpecialChars::categoryOf()
{
    QFETCH(QString, text);
    QFETCH(int, category);
    QCOMPARE(int(SpecialChars::CategoryOf(text)), category);

    // The same text in the box gives the list of that category.
    SpecialChars panel;
    panel.ComboBox1->setEditText(text);
    panel.FillSpecialCharList(); // also when the text was there already
    const int expected = category == int(SpecialChars::Category::Ansi) ? 224
                         : category == int(SpecialChars::Category::Html) ? 11 : 0;
    QCOMPARE(panel.ListBox1->count(), expected);
    QVERIFY(panel.ListBox1->selectedItems().isEmpty());
}

// The list index is the code minus 32, so 'A' (65) is item 33 and 0x80 is item 96. The loop checks
// that each item maps back to its own code through unicodeToCp1252.
void tst_SpecialChars::ansiListAtStart()
{
    FrameEnv env;
    const QStringList items = listItems(ListBox1(env.frame));
    QCOMPARE(items.size(), 224);
    QCOMPARE(items.first(), QStringLiteral(" "));
    QCOMPARE(items.last(), QStringLiteral("ÿ"));
    QCOMPARE(items.at('A' - 32), QStringLiteral("A"));
    QCOMPARE(items.at(0x80 - 32), QStringLiteral("€"));
    QCOMPARE(items.at(0x84 - 32), QStringLiteral("„"));
    QCOMPARE(items.at(0x9F - 32), QStringLiteral("Ÿ"));
    QCOMPARE(items.at(0xE4 - 32), QStringLiteral("ä"));
    // Every item is the one character of its code.
    for (int code = 32; code <= 255; ++code) {
        QCOMPARE(items.at(code - 32).size(), 1);
        QCOMPARE(codepages::unicodeToCp1252(items.at(code - 32).at(0).unicode()), code);
    }
    QVERIFY(ListBox1(env.frame)->selectedItems().isEmpty());
    QCOMPARE(ComboBox1(env.frame)->currentText(), QStringLiteral("ANSI"));
}

// The list fills only when the text has become a category, and it empties again once it stops
// being one. The trailing blank in "HTML " takes the count from 11 back to 0.
void tst_SpecialChars::typedCategory_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("counts"); // the empty box, then after each keystroke
    QTest::newRow("html") << "html" << QList<int>{0, 0, 0, 0, 11};
    QTest::newRow("Ansi") << "Ansi" << QList<int>{0, 0, 0, 0, 224};
    QTest::newRow("blank before") << " ANSI" << QList<int>{0, 0, 0, 0, 0, 0};
    QTest::newRow("blank after") << "HTML " << QList<int>{0, 0, 0, 0, 11, 0};
}

void tst_SpecialChars::typedCategory()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, counts);
    FrameEnv env;
    QCOMPARE(typeCategory(ComboBox1(env.frame), ListBox1(env.frame), typed), counts);
    QCOMPARE(ComboBox1(env.frame)->currentText(), typed);
}

void tst_SpecialChars::pickedCategory()
{
    FrameEnv env;
    QComboBox *box = ComboBox1(env.frame);
    box->setCurrentIndex(box->findText(QStringLiteral("HTML")));
    QCOMPARE(listItems(ListBox1(env.frame)),
             (QStringList{"(C)", "(R)", "Ä", "Ö", "Ü", "ä", "ö", "ü", "ß", "\"", "&"}));
    box->setCurrentIndex(box->findText(QStringLiteral("ANSI")));
    QCOMPARE(ListBox1(env.frame)->count(), 224);
}

// HTML items insert an entity and ANSI items the character itself, replacing any selection and
// leaving the caret right after the insertion. For "ab" with the caret at 1, (C) gives "a&copy;b"
// with the caret at 1 + 6 = 7. Return and keypad Enter must insert exactly as a double-click does.
void tst_SpecialChars::insert_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key"); // 0: a double-click, else the key pressed on the list

    QTest::newRow("html copyright") << "HTML" << "(C)" << "ab" << 1 << 0 << "a&copy;b" << 7 << 0;
    QTest::newRow("html registered") << "HTML" << "(R)" << "" << 0 << 0 << "&reg;" << 5 << 0;
    QTest::newRow("html ampersand") << "HTML" << "&" << "" << 0 << 0 << "&amp;" << 5 << 0;
    QTest::newRow("html quote") << "HTML" << "\"" << "" << 0 << 0 << "&quot;" << 6 << 0;
    QTest::newRow("html sharp s") << "HTML" << "ß" << "x" << 1 << 0 << "x&szlig;" << 8 << 0;
    QTest::newRow("ansi ampersand") << "ANSI" << "&" << "" << 0 << 0 << "&" << 1 << 0;
    QTest::newRow("ansi a umlaut") << "ANSI" << "ä" << "Bar" << 1 << 0 << "Bäar" << 2 << 0;
    QTest::newRow("ansi euro") << "ANSI" << "€" << "" << 0 << 0 << "€" << 1 << 0;
    QTest::newRow("ansi replaces word") << "ANSI" << "ä" << "Hallo Welt" << 6 << 4 << "Hallo ä" << 7 << 0;
    QTest::newRow("html replaces word") << "HTML" << "Ü" << "Hallo Welt" << 0 << 5 << "&Uuml; Welt" << 6 << 0;
    QTest::newRow("typed lower-case") << "html" << "ö" << "" << 0 << 0 << "&ouml;" << 6 << 0;
    QTest::newRow("ansi by Enter") << "ANSI" << "ä" << "Bar" << 1 << 0 << "Bäar" << 2 << int(Qt::Key_Return);
    QTest::newRow("html by keypad Enter") << "HTML" << "(C)" << "ab" << 1 << 0 << "a&copy;b" << 7 << int(Qt::Key_Enter);
}

void tst_SpecialChars::insert()
{
    QFETCH(QString, category);
    QFETCH(QString, item);
    QFETCH(QString, before);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, after);
    QFETCH(int, caret);
    QFETCH(int, key);

    FrameEnv env;
    TForm2 *doc = openDocument(env);
    RichEdit *edit = doc->RichEdit1;
    edit->setPlainText(before);
    edit->SetSelection(selStart, selLength);
    // A marker on the clipboard shows afterwards that inserting did not go through the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    ComboBox1(env.frame)->setEditText(category);

    if (key == 0) {
        doubleClickItem(ListBox1(env.frame), item);
    } else {
        QListWidget *list = ListBox1(env.frame);
        const QList<QListWidgetItem *> found = list->findItems(item, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        list->setCurrentItem(found.first());
        list->setFocus();
        // Keypad Enter is sent with KeypadModifier, as a real keypad sends it.
        QTest::keyClick(list, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }

    QCOMPARE(edit->GetText(), after);
    QCOMPARE(edit->SelectionStart(), caret);
    QCOMPARE(edit->SelectionLength(), 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
    QCOMPARE(beepCount(), 0);
    QVERIFY(env.dialogs.asked.isEmpty());
    // The list keeps its selection and the keyboard focus stays in it.
    const QList<QListWidgetItem *> selected = ListBox1(env.frame)->selectedItems();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->text(), item);
    QCOMPARE(QApplication::focusWidget(), ListBox1(env.frame));
}

// With no active document, a double-click beeps once in either category, and so does a direct call
// of the handler. No message appears and the clipboard keeps its marker.
void tst_SpecialChars::noDocumentBeeps()
{
    FrameEnv env;
    QVERIFY(!env.frame->ActiveDocument());
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    for (const QString &category : {QStringLiteral("ANSI"), QStringLiteral("HTML")}) {
        resetBeepCount();
        ComboBox1(env.frame)->setEditText(category);
        doubleClickItem(ListBox1(env.frame), ListBox1(env.frame)->item(3));
        QCOMPARE(beepCount(), 1);
        // Without a document the selection is never read: no error either.
        resetBeepCount();
        ListBox1(env.frame)->clearSelection();
        specialCharsOf(env.frame)->ListBox1DblClick();
        QCOMPARE(beepCount(), 1);
    }
    QVERIFY(env.dialogs.asked.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
}

// With a document but no selected item, the handler shows the index error. One message comes from
// the real double-click on empty space and one from the direct call through runGuarded, so exactly
// two identical messages are expected and the text stays "abc".
void tst_SpecialChars::noSelectionShowsIndexError()
{
    FrameEnv env;
    TForm2 *doc = openDocument(env);
    doc->RichEdit1->setPlainText(QStringLiteral("abc"));
    QListWidget *list = ListBox1(env.frame);

    // The short HTML list leaves room below its items: a double-click there
    // selects nothing.
    ComboBox1(env.frame)->setEditText(QStringLiteral("HTML"));
    // A point 3 pixels above the viewport's bottom. itemAt confirms no item lies there, which
    // holds only because the HTML list is short.
    const QPoint below(5, list->viewport()->height() - 3);
    QVERIFY(!list->itemAt(below));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
    // The full ANSI list: the handler as the list runs it.
    ComboBox1(env.frame)->setEditText(QStringLiteral("ANSI"));
    QVERIFY(list->selectedItems().isEmpty());
    runGuarded([&] { specialCharsOf(env.frame)->ListBox1DblClick(); });

    const auto shown = env.dialogs.askedOf(QStringLiteral("message"));
    QCOMPARE(shown.size(), 2);
    for (const auto &message : shown) {
        QCOMPARE(message.text, QStringLiteral("Listenindex außerhalb des zulässigen Bereichs."));
        QCOMPARE(message.icon, MsgIcon::Error);
    }
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("abc"));
    QCOMPARE(beepCount(), 0);
}

// With no category the list is empty. Both a double-click and a direct handler call then change
// nothing: no beep, no message, and the text stays "abc".
void tst_SpecialChars::noCategoryDoesNothing()
{
    FrameEnv env;
    TForm2 *doc = openDocument(env);
    doc->RichEdit1->setPlainText(QStringLiteral("abc"));
    ComboBox1(env.frame)->setEditText(QStringLiteral(" ANSI"));
    QCOMPARE(ListBox1(env.frame)->count(), 0);
    QTest::mouseDClick(ListBox1(env.frame)->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    specialCharsOf(env.frame)->ListBox1DblClick();
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("abc"));
    QCOMPARE(beepCount(), 0);
    QVERIFY(env.dialogs.asked.isEmpty());
}

// A screen reader tells the characters that show nothing apart by name.
void tst_SpecialChars::invisibleCharactersHaveNames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name"); // empty: the character itself
    QTest::newRow("blank") << 0x20 << "Leerzeichen";
    QTest::newRow("no-break space") << 0xA0 << "Geschütztes Leerzeichen";
    QTest::newRow("soft hyphen") << 0xAD << "Bedingter Trennstrich";
    QTest::newRow("undefined 9D") << 0x9D << "9D (nicht belegt)";
    QTest::newRow("letter") << int('A') << "";
    QTest::newRow("euro") << 0x20AC << "";
}

// The name from AccessibleNameOf must also be what the item exposes: its AccessibleTextRole when
// that is set, otherwise its text.
void tst_SpecialChars::invisibleCharactersHaveNames()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    SpecialChars panel;
    panel.FillSpecialCharList();
    const QList<QListWidgetItem *> found = panel.ListBox1->findItems(QString(QChar(code)), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    const QString expected = name.isEmpty() ? QString(QChar(code)) : name;
    QCOMPARE(SpecialChars::AccessibleNameOf(found.first()->text()), expected);
    // What the accessibility tree reads: the item's accessible text, else its text.
    const QVariant a11y = found.first()->data(Qt::AccessibleTextRole);
    QCOMPARE(a11y.isValid() ? a11y.toString() : found.first()->text(), expected);
}

// For each of five codes that IsUndefinedCode accepts, the row's picture must differ from the
// blank row's and from every other's. Its accessible text must be the upper-case hex code plus "
// (nicht belegt)", such as "9D (nicht belegt)" for 0x9D.
void tst_SpecialChars::undefinedCodesAreDrawn()
{
    SpecialChars panel;
    panel.FillSpecialCharList();
    panel.Dock();
    panel.resize(111, 400);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QListWidget *list = panel.ListBox1;
    const auto rowPicture = [list](QListWidgetItem *item) {
        list->scrollToItem(item);
        return list->viewport()->grab(list->visualItemRect(item)).toImage();
    };
    // An empty row for comparison: the blank's.
    const QImage blank = rowPicture(list->item(0));
    QList<QImage> pictures;
    for (int code : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        // The item's text is the character with that same code point, not a remapped one.
        QListWidgetItem *item = list->item(code - 32);
        QCOMPARE(item->text(), QString(QChar(code)));
        QVERIFY(SpecialChars::IsUndefinedCode(item->text()));
        QCOMPARE(item->data(Qt::AccessibleTextRole).toString(),
                 QString::number(code, 16).toUpper() + QStringLiteral(" (nicht belegt)"));
        const QImage picture = rowPicture(item);
        QCOMPARE(picture.size(), blank.size());
        QVERIFY2(picture != blank, qPrintable(QStringLiteral("row of code %1 looks empty").arg(code, 0, 16)));
        // Each shows its own code, not one "missing character" sign for all.
        for (const QImage &other : std::as_const(pictures))
            QVERIFY2(picture != other, qPrintable(QStringLiteral("row of code %1 looks like another").arg(code, 0, 16)));
        pictures << picture;
    }
    // Defined codes are not taken for undefined ones.
    for (const QString &s : {QStringLiteral(" "), QStringLiteral("€"), QStringLiteral("ab"), QString()})
        QVERIFY(!SpecialChars::IsUndefinedCode(s));
}

void tst_SpecialChars::undefinedCodesSurviveSaving_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("rtf") << "codes.rtf";
    QTest::newRow("plain text") << "codes.txt";
}

// The five codes are inserted by double-click between brackets, saved as RTF or as plain text
// depending on the file name, and reloaded into a new RichEdit. The reloaded text must match
// exactly.
void tst_SpecialChars::undefinedCodesSurviveSaving()
{
    QFETCH(QString, fileName);
    FrameEnv env;
    TForm2 *doc = openDocument(env);
    RichEdit *edit = doc->RichEdit1;
    edit->SetPlainText(fileName.endsWith(QLatin1String(".txt")));
    edit->setPlainText(QStringLiteral("["));
    // The caret is placed after "[" so each insertion lands after the previous one.
    edit->SetSelection(1, 0);
    QString expected = QStringLiteral("[");
    for (int code : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        doubleClickItem(ListBox1(env.frame), ListBox1(env.frame)->item(code - 32));
        expected += QChar(code);
    }
    expected += QLatin1Char(']');
    edit->InsertPlainText(QStringLiteral("]"));
    QCOMPARE(edit->GetText(), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    edit->SaveFile(path);
    RichEdit reread;
    reread.LoadFile(path);
    QCOMPARE(reread.GetText(), expected);
}

// The list starts with a pixel size of 19. A new family name keeps that size, while an empty name
// leaves the family as it was.
void tst_SpecialChars::listFontFollowsName()
{
    FrameEnv env;
    QListWidget *list = ListBox1(env.frame);
    QCOMPARE(list->font().pixelSize(), 19);
    specialCharsOf(env.frame)->SetListFontName(QStringLiteral("DejaVu Serif"));
    QCOMPARE(list->font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(list->font().pixelSize(), 19);
    specialCharsOf(env.frame)->SetListFontName(QString());
    QCOMPARE(list->font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(list->font().pixelSize(), 19);
    // Rows take the height the font needs.
    QVERIFY(list->visualItemRect(list->item(0)).height() >= QFontMetrics(list->font()).height());
}

QTEST_MAIN(tst_SpecialChars)
#include "tst_specialchars.moc"
