// Spell checking in the document window: the spelling items on top of the
// context menu (the menu's own items after them, as they were), what they
// do, and the switch in "Ansicht" with its value in the settings file.
#include "frametestenv.h"
#include "spelltestenv.h"
#include "widgets/richedit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTextCursor>
#include <QtTest>

// Each test builds its own FrameEnv and document windows; init resets spelling and clears the
// stored switch before every test and every data row.
class tst_SpellFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void contextMenu_data();
    void contextMenu();
    void suggestionReplacesInOneStep();
    void ignoreForThisRun();
    void addToPersonalWordList();
    void switchIsRemembered();
    void offByDefaultWithoutDictionary();

private:
    // Folder returned by installTestDictionaries: ignoreForThisRun searches every file under it,
    // and addToPersonalWordList reads the personal list de_DE.dic from it.
    QString m_dictionaries;
};

namespace {

// The menu's own items as itemsOf renders them, in order; every test expects them unchanged after
// any spelling items, and alone once the spelling items are removed.
const QStringList kOwnItems{"Rckgnig2=&Rückgänig", "-", "Ausschneiden2=&Ausschneiden", "Kopieren2=&Kopieren",
                            "Einfgen3=&Einfügen", "Lschen2=&Löschen", "-", "Allesmakieren2=&Alles makieren"};

// Renders each action as "objectName=text", or "-" for a separator, so a test checks both which
// action sits where and what it says.
QStringList itemsOf(QMenu *menu)
{
    QStringList items;
    for (QAction *a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
    return items;
}

/// A document window holding `text`, its words on screen checked.
TForm2 *documentWith(FrameEnv &env, const QString &text)
{
    // The text is typed in and then marked unmodified, so tests can tell later changes from the
    // setup; processEvents lets queued events run before the repaint and the check.
    TForm2 *doc = env.newDocument();
    doc->RichEdit1->InsertPlainText(text);
    doc->RichEdit1->SetModified(false);
    QCoreApplication::processEvents();
    doc->RichEdit1->viewport()->repaint();
    doc->RichEdit1->spelling()->checkNow();
    return doc;
}

/// The middle of the first character of `word` in the control's viewport.
QPoint pointAt(RichEdit *edit, const QString &word)
{
    // Uses the first occurrence of word; a cursor after its first letter lies inside the word, so
    // its rectangle's centre hits the word and not the blank before it. A word not in the text
    // gives index -1 and so position 0.
    const int at = int(edit->document()->toPlainText().indexOf(word));
    QTextCursor c(edit->document());
    c.setPosition(at + 1);
    return edit->cursorRect(c).center();
}

QStringList markedWords(RichEdit *edit)
{
    // Checks first, so the list reflects any change since the last check; only the words are
    // returned, in visibleMarks order.
    edit->spelling()->checkNow();
    QStringList words;
    for (const SpellUnderline::Mark &m : edit->spelling()->visibleMarks())
        words << m.word;
    return words;
}

} // namespace

void tst_SpellFrame::initTestCase()
{
    commonInitTestCase();
    // The folder is kept for the tests that look into the dictionary files.
    m_dictionaries = installTestDictionaries();
}

void tst_SpellFrame::init()
{
    resetSpelling();
    // An empty SpellCheck value leaves the switch to its default, so no test inherits the value
    // another test wrote.
    WriteSetting(QStringLiteral("SpellCheck"), QString());
}

void tst_SpellFrame::contextMenu_data()
{
    // spellItems are the items expected before the menu's own; of a suggestion list only the first
    // entry is compared, as the dictionary may offer more.
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("spellItems");

    QTest::newRow("misspelled word")
        << "Fehlr" << QStringList{"SpellSuggestion1=Fehler", "SpellAddToDictionary=Zum Wörterbuch hinzufügen",
                                  "SpellIgnore=Ignorieren", "-"};
    QTest::newRow("misspelled word without suggestion")
        << "Qxzvw" << QStringList{"SpellNoSuggestion=(Keine Vorschläge)", "SpellAddToDictionary=Zum Wörterbuch hinzufügen",
                                  "SpellIgnore=Ignorieren", "-"};
    // A correct word, a skipped all-caps word and a blank give no spelling items at all.
    QTest::newRow("correct word") << "Welt" << QStringList{};
    QTest::newRow("skipped word") << "USA" << QStringList{};
    QTest::newRow("blank") << " " << QStringList{};
}

void tst_SpellFrame::contextMenu()
{
    QFETCH(QString, word);
    QFETCH(QStringList, spellItems);
    FrameEnv env;
    TForm2 *doc = documentWith(env, QStringLiteral("Hallo Welt, USA  ein Fehlr Qxzvw"));
    // The text has two blanks after USA; the point after the first blank, moved 2 pixels right,
    // lands in the gap and not on a word.
    const QPoint at = word == QLatin1String(" ") ? pointAt(doc->RichEdit1, QStringLiteral("  ")) + QPoint(2, 0)
                                                : pointAt(doc->RichEdit1, word);
    doc->PreparePopupMenu(at);
    QStringList items = itemsOf(doc->PopupMenu1);
    // The dictionary may know more corrections: at most seven, the likeliest first.
    int suggestions = 0;
    // Drops the menu's leading suggestions while the row expects one, comparing only the first;
    // rows without expected suggestions skip the loop, so a stray suggestion there fails the
    // comparison below.
    while (!items.isEmpty() && items.first().startsWith(QStringLiteral("SpellSuggestion"))
           && !spellItems.isEmpty() && spellItems.first().startsWith(QStringLiteral("SpellSuggestion"))) {
        if (suggestions == 0)
            QCOMPARE(items.first(), spellItems.takeFirst());
        items.removeFirst();
        ++suggestions;
    }
    QVERIFY(suggestions <= 7);
    // What remains must be exactly the rest of the spelling items followed by the menu's own.
    QCOMPARE(items, spellItems + kOwnItems);
    // The items go with the menu: the next one starts from the menu's own.
    doc->RemoveSpellItems();
    QCOMPARE(itemsOf(doc->PopupMenu1), kOwnItems);
    // Hallo is correct, so preparing the menu on it adds nothing.
    doc->PreparePopupMenu(pointAt(doc->RichEdit1, QStringLiteral("Hallo")));
    QCOMPARE(itemsOf(doc->PopupMenu1), kOwnItems);
}

void tst_SpellFrame::suggestionReplacesInOneStep()
{
    FrameEnv env;
    TForm2 *doc = documentWith(env, QStringLiteral("Hallo Welt, das ist ein Fehlr"));
    QCOMPARE(markedWords(doc->RichEdit1), QStringList{"Fehlr"});
    doc->PreparePopupMenu(pointAt(doc->RichEdit1, QStringLiteral("Fehlr")));
    // The suggestion is found by object name among the menu's children, so the test doesn't depend
    // on its position.
    QAction *fehler = doc->PopupMenu1->findChild<QAction *>(QStringLiteral("SpellSuggestion1"));
    QVERIFY(fehler);
    QCOMPARE(fehler->text(), QStringLiteral("Fehler"));
    fehler->trigger();
    doc->RemoveSpellItems();
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("Hallo Welt, das ist ein Fehler"));
    QCOMPARE(markedWords(doc->RichEdit1), QStringList{});
    // Label2 shows the window as changed once the suggestion has been applied.
    QCOMPARE(doc->Label2->text(), QStringLiteral("Geändert"));
    // One trigger of the undo action restores the old word and the unmodified state, so the
    // replacement was one step.
    doc->Rckgnig1->trigger();
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("Hallo Welt, das ist ein Fehlr"));
    QVERIFY(!doc->RichEdit1->IsModified());
}

void tst_SpellFrame::ignoreForThisRun()
{
    FrameEnv env;
    TForm2 *doc = documentWith(env, QStringLiteral("Ein Ignorierwort und Fehlr"));
    // A second window holding the same word shows whether ignoring reaches beyond one document.
    TForm2 *other = documentWith(env, QStringLiteral("Ignorierwort"));
    QCOMPARE(markedWords(doc->RichEdit1), (QStringList{"Ignorierwort", "Fehlr"}));
    doc->PreparePopupMenu(pointAt(doc->RichEdit1, QStringLiteral("Ignorierwort")));
    doc->PopupMenu1->findChild<QAction *>(QStringLiteral("SpellIgnore"))->trigger();
    QCOMPARE(markedWords(doc->RichEdit1), QStringList{"Fehlr"});
    // The other window's mark is gone too: the ignored word is shared by all windows of the run.
    QCOMPARE(markedWords(other->RichEdit1), QStringList{});
    // Not written anywhere: only this run ignores it.
    QDirIterator it(m_dictionaries, QDir::Files, QDirIterator::Subdirectories);
    // Every file under the dictionary folder, in all subfolders, is searched for the word.
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!f.readAll().contains("Ignorierwort"), qPrintable(f.fileName()));
    }
    // Ignoring a word leaves the document unmodified.
    QVERIFY(!doc->RichEdit1->IsModified());
}

void tst_SpellFrame::addToPersonalWordList()
{
    FrameEnv env;
    TForm2 *doc = documentWith(env, QStringLiteral("Ein Neuwort"));
    QCOMPARE(markedWords(doc->RichEdit1), QStringList{"Neuwort"});
    doc->PreparePopupMenu(pointAt(doc->RichEdit1, QStringLiteral("Neuwort")));
    doc->PopupMenu1->findChild<QAction *>(QStringLiteral("SpellAddToDictionary"))->trigger();
    QCOMPARE(markedWords(doc->RichEdit1), QStringList{});
    // Enchant's personal word list of the language, which other programs share.
    QFile personal(m_dictionaries + QStringLiteral("/de_DE.dic"));
    // The word must appear as a line of its own in the personal list.
    QVERIFY(personal.open(QIODevice::ReadOnly));
    QVERIFY(personal.readAll().split('\n').contains("Neuwort"));
    // A new run still knows it.
    resetSpelling();
    // After resetSpelling the check still accepts Neuwort, so the addition lives in the file and
    // not only in memory.
    QVERIFY(SpellingService::instance().check(QStringLiteral("Neuwort"), QStringLiteral("de_DE")));
}

void tst_SpellFrame::switchIsRemembered()
{
    FrameEnv env;
    TForm2 *doc = documentWith(env, QStringLiteral("Ein Fehlr"));
    TForm2 *other = documentWith(env, QStringLiteral("Fehlr"));
    QVERIFY(doc->Rechtschreibung1->isCheckable());
    // The switch is a checkable item and the last one of the Ansicht menu.
    QVERIFY(doc->Rechtschreibung1->isChecked()); // a German dictionary is installed
    QCOMPARE(doc->Ansicht1->actions().last(), doc->Rechtschreibung1);
    QCOMPARE(markedWords(doc->RichEdit1), QStringList{"Fehlr"});

    // One trigger unchecks the switch in both windows and stores "0": there is one switch for all
    // windows.
    doc->Rechtschreibung1->trigger();
    QVERIFY(!doc->Rechtschreibung1->isChecked());
    QVERIFY(!other->Rechtschreibung1->isChecked());
    QCOMPARE(ReadSetting(QStringLiteral("SpellCheck")), QStringLiteral("0"));
    QCOMPARE(markedWords(doc->RichEdit1), QStringList{});
    QCOMPARE(markedWords(other->RichEdit1), QStringList{});
    // While off, the context menu gets no spelling items, even on a wrong word.
    doc->PreparePopupMenu(pointAt(doc->RichEdit1, QStringLiteral("Fehlr")));
    QCOMPARE(itemsOf(doc->PopupMenu1), kOwnItems);

    // The next run starts as the last one left it, and so does a new window.
    resetSpelling();
    // resetSpelling acts as a new run that reads "0" back, so a new window starts unchecked.
    TForm2 *third = documentWith(env, QStringLiteral("Fehlr"));
    QVERIFY(!third->Rechtschreibung1->isChecked());
    QCOMPARE(markedWords(third->RichEdit1), QStringList{});

    // Switching on in the new window stores "1" and brings the marks back in the first window as
    // well.
    third->Rechtschreibung1->trigger();
    QCOMPARE(ReadSetting(QStringLiteral("SpellCheck")), QStringLiteral("1"));
    QVERIFY(doc->Rechtschreibung1->isChecked());
    QCOMPARE(markedWords(doc->RichEdit1), QStringList{"Fehlr"});
}

void tst_SpellFrame::offByDefaultWithoutDictionary()
{
    // A fake checker with no languages: no dictionary at all.
    FakeSpellChecker none;
    resetSpelling(&none);
    FrameEnv env;
    TForm2 *doc = documentWith(env, QStringLiteral("Ein Fehlr"));
    // With no dictionary and no stored setting, the switch starts off.
    QVERIFY(!doc->Rechtschreibung1->isChecked());
    QCOMPARE(markedWords(doc->RichEdit1), QStringList{});
    // Switched on all the same: nothing to mark, nothing to complain about.
    doc->Rechtschreibung1->trigger();
    QVERIFY(doc->Rechtschreibung1->isChecked());
    QCOMPARE(markedWords(doc->RichEdit1), QStringList{});
    doc->PreparePopupMenu(pointAt(doc->RichEdit1, QStringLiteral("Fehlr")));
    QCOMPARE(itemsOf(doc->PopupMenu1), kOwnItems);
    // No dialog was opened at any step.
    QVERIFY(env.dialogs.asked.isEmpty());
    // Back to the default checker before the local none goes out of scope.
    resetSpelling();
}

QTEST_MAIN(tst_SpellFrame)
#include "tst_spellframe.moc"
