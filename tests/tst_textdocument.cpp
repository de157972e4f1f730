// The document model on its own, without a view: positions that count a
// paragraph break as CR LF, the text and its cache, edits without an undo
// step, reading and writing RTF and plain-text files, adopting a new text,
// and search and replace on the bare model. Nothing here builds a widget.
#include "model/docformat.h"
#include "model/formats.h"
#include "model/replaceall.h"
#include "model/textchars.h"
#include "model/textdocument.h"
#include "model/textsearch.h"
#include "system/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

#include <optional>

/// Builds the content of a fresh document at a cursor standing at its start.
using Build = void (*)(QTextCursor &);
/// Changes a document whose text was read before.
using Edit = void (*)(TextDocument &);

// Registering these types lets the data functions put function pointers, encodings and find
// options into table columns, so that QFETCH can take them out again per row.
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(TFindOptions)

namespace {

const QString kOmega = QStringLiteral("\u03A9");         // not in Windows-1252
// Each of its two UTF-16 units counts as one position, so rows that use it check that positions
// count code units and not characters.
const QString kSmiley = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units

/// The whole text as a reader of the paragraphs sees it: each block's text,
/// joined with CR LF.
QString joinedBlocks(const QTextDocument *doc)
{
    // Serves as a reference built without the model: block texts never contain their own paragraph
    // separator, so the only breaks in the result are the ones added here.
    QString s;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // A separator goes only between blocks. An empty document has one empty block, so it gives
        // "" and not a lone CR LF.
        if (b != doc->begin())
            s += QLatin1String("\r\n");
        s += b.text();
    }
    return s;
}

/// The document position each of our positions stands for, read from our
/// text alone: every character but the LF of a CR LF is one document
/// character; positions between CR and LF have none (-1).
QList<int> qtOfOurs(const QString &ours)
{
    // Worked example: for "a\r\nb" the map is [0, 1, -1, 2, 3]. The CR stands for the document's
    // paragraph separator at 1, the LF gets -1, "b" sits at 2 and the end is at 3.
    QList<int> map;
    int qt = 0;
    for (int i = 0; i < ours.size(); ++i) {
        // The current document position is recorded for index i before qt moves on to the next
        // character.
        map << qt++;
        // Only a CR directly followed by an LF is folded into one document character; a lone CR
        // still counts as one.
        if (ours[i] == u'\r' && i + 1 < ours.size() && ours[i + 1] == u'\n') {
            map << -1;
            ++i;
        }
    }
    // One past the last character: our length maps to the document's last cursor position.
    map << qt; // the end
    return map;
}

// A fixed family and size make the default font of a loaded document comparable, and give the
// format dumps the same base on both sides of a round trip.
QFont baseFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(11);
    return f;
}

// A failed open returns a marker and not an empty array, so a missing file can't pass as an
// expected empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // Succeeds only if the open works and every byte is written; a short write counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

/// The message a Failure carries, or "no failure".
template<typename F> QString failureOf(F f)
{
    // Only Failure is caught. Any other exception passes through and ends the test function.
    try {
        f();
    } catch (const Failure &e) {
        return e.message();
    }
    // A fixed text, so a QCOMPARE against an expected message fails readably when the call did not
    // throw.
    return QStringLiteral("no failure");
}

/// Every character's format and every paragraph's format as the program sees
/// them, one line each, for comparing documents.
QStringList formatsOf(const QTextDocument *doc)
{
    // Each character gets its own line, so two documents whose fragments are split differently but
    // carry the same formats still compare equal.
    QStringList out;
    // Character formats are read against the document's default font. This is why both documents
    // in a round trip must share one base font.
    const QFont base = doc->defaultFont();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // Whether the block belongs to a list is passed in, so the numbering field reflects list
        // membership.
        const ParaFormat p = docformat::paraFormat(b.blockFormat(), b.textList() != nullptr);
        out << QStringLiteral("¶ align %1 first %2 left %3 right %4 numbering %5")
                   .arg(p.alignment)
                   .arg(p.firstIndent)
                   .arg(p.leftIndent)
                   .arg(p.rightIndent)
                   .arg(p.numbering);
        // Iterating the fragments, not the block text, gives each run of characters its format.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const CharFormat cf = docformat::charFormat(f.charFormat(), base);
            const QString desc = QStringLiteral("%1 %2tw %3 style %4")
                                     .arg(cf.name)
                                     .arg(cf.sizeTwips)
                                     .arg(cf.autoColor ? QStringLiteral("auto") : cf.color.name())
                                     .arg(cf.style);
            for (const QChar c : f.text())
                out << QString(c) + QLatin1Char(' ') + desc;
        }
    }
    return out;
}

void insertFormatted(QTextCursor &c, const QString &text, const CharFormat &f, int fields)
{
    QTextCharFormat qt;
    // Only the members of f named in the fields mask are copied into the Qt format; the rest stay
    // unset.
    docformat::applyCharFormat(f, fields, qt);
    c.insertText(text, qt);
}

void formatParagraph(QTextCursor &c, const ParaFormat &p, int fields)
{
    // The block's current format is the starting point, so fields outside the mask keep their
    // present values.
    QTextBlockFormat bf = c.blockFormat();
    docformat::applyParaFormat(p, fields, bf);
    c.setBlockFormat(bf);
}

// Turns the cursor's paragraph into a bullet item with a left indent of 10, joining the list of
// the paragraph before it if there is one.
void bulletParagraph(QTextCursor &c)
{
    QTextBlockFormat bf = c.blockFormat();
    ParaFormat p = docformat::paraFormat(bf, false);
    p.leftIndent = 10;
    // Only the left indent is applied from p. The other paragraph fields read back from the block
    // stay as they were.
    docformat::applyParaFormat(p, FLeftIndent, bf);
    docformat::setBulletLayout(bf, true);
    c.setBlockFormat(bf);
    // Joining the previous paragraph's list keeps consecutive bullet paragraphs in one list;
    // otherwise each would start a new list.
    if (QTextList *before = c.block().previous().textList())
        before->add(c.block());
    else
        c.createList(docformat::bulletListFormat(0));
}

} // namespace

// Qt Test calls each private slot as a test. A slot ending in _data fills a table, and its partner
// then runs once per row, with init before and cleanup after each run.
class tst_TextDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void positions_data();
    void positions();
    void cachedTextFollowsEdits_data();
    void cachedTextFollowsEdits();
    void cachedTextKeptWhileUnchanged();
    void selectedText_data();
    void selectedText();

    void replaceWithoutUndo_data();
    void replaceWithoutUndo();
    void withoutUndoEndsWhenTheEditThrows();

    void plainTextRoundTrip_data();
    void plainTextRoundTrip();
    void readChoosesForm_data();
    void readChoosesForm();
    void plainTextKeepsItsCharacters_data();
    void plainTextKeepsItsCharacters();
    void plainTextLeavesPicturesOut();
    void rtfRoundTrip_data();
    void rtfRoundTrip();
    void failedReadLeavesModel_data();
    void failedReadLeavesModel();
    void failedSaveRaises();
    void adoptReplacesText();

    void longWorkReportsProgress_data();
    void longWorkReportsProgress();

    void findInDocument_data();
    void findInDocument();
    void replaceAll_data();
    void replaceAll();

    void normalize_data();
    void normalize();
    void firstLine_data();
    void firstLine();
    void withCrLf_data();
    void withCrLf();

private:
    // A new model for every test function and every data row, so no text, encoding or undo history
    // carries over between rows.
    std::unique_ptr<TextDocument> m_model;
    // One temporary folder for the whole run. Rows reuse file names in it, and writeAll overwrites
    // what an earlier row left there.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_TextDocument::initTestCase()
{
    // Created once in initTestCase; the folder and its files go away when the pointer is destroyed
    // at the end.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_TextDocument::init()
{
    // Qt Test runs init before each row, so each row starts from an empty document.
    m_model = std::make_unique<TextDocument>();
}

void tst_TextDocument::cleanup()
{
    // Dropping the model here also ends its document before the next row.
    m_model.reset();
}

// ---------------------------------------------------------------- positions

// Each row builds a document and gives its text as the model reads it (every
// paragraph break CR LF, the start and end of a frame and of each table cell
// included).
void tst_TextDocument::positions_data()
{
    // Each row's function receives a cursor at the start of the model's own document and builds
    // its content there.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");

    // A document with nothing in it still has one empty block, which gives an empty text and
    // length 0.
    QTest::newRow("empty") << Build([](QTextCursor &) {}) << "";
    QTest::newRow("one paragraph") << Build([](QTextCursor &c) { c.insertText(QStringLiteral("abc")); }) << "abc";
    QTest::newRow("three paragraphs") << Build([](QTextCursor &c) { c.insertText(QStringLiteral("ab\ncd\nef")); })
                                      << "ab\r\ncd\r\nef";
    // Two inserted line feeds make three empty paragraphs, so there are two CR LF pairs and no
    // other characters.
    QTest::newRow("only empty paragraphs") << Build([](QTextCursor &c) { c.insertText(QStringLiteral("\n\n")); })
                                           << "\r\n\r\n";
    QTest::newRow("empty paragraphs between")
        << Build([](QTextCursor &c) { c.insertText(QStringLiteral("\na\n\n\nb\n")); }) << "\r\na\r\n\r\n\r\nb\r\n";
    QTest::newRow("insertBlock") << Build([](QTextCursor &c) {
        c.insertText(QStringLiteral("x"));
        c.insertBlock();
        c.insertBlock();
        c.insertText(QStringLiteral("y"));
    }) << "x\r\n\r\ny";
    // The tab stays an ordinary character, and the pair adds two positions on both sides of the
    // mapping.
    QTest::newRow("tab and surrogate pair count as they are")
        << Build([](QTextCursor &c) { c.insertText(QStringLiteral("a\t") + kSmiley + QStringLiteral("\nb")); })
        << QStringLiteral("a\t") + kSmiley + QStringLiteral("\r\nb");
    // A line separator stays inside its paragraph as one character and is not widened to CR LF.
    QTest::newRow("line separator counts one") << Build([](QTextCursor &c) {
        c.insertText(QStringLiteral("a\u2028b\nc"));
    }) << QStringLiteral("a\u2028b\r\nc");
    QTest::newRow("picture counts one") << Build([](QTextCursor &c) {
        c.insertText(QStringLiteral("a"));
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        // The image is registered as a resource under the same name insertImage uses, so the image
        // has something to show.
        c.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p")), img);
        c.insertImage(QStringLiteral("p"));
        c.insertText(QStringLiteral("b\nc"));
    }) << QStringLiteral("a\uFFFCb\r\nc");
    QTest::newRow("bullets") << Build([](QTextCursor &c) {
        c.insertText(QStringLiteral("a"));
        c.insertBlock();
        c.insertText(QStringLiteral("b"));
        bulletParagraph(c);
        c.insertBlock();
        c.insertText(QStringLiteral("c"));
    }) << "a\r\nb\r\nc";
    QTest::newRow("frame in the middle") << Build([](QTextCursor &c) {
        c.insertText(QStringLiteral("ab"));
        c.insertFrame(QTextFrameFormat());
        c.insertText(QStringLiteral("cd"));
        // Moving to the end leaves the frame, so "ef" lands in the paragraph after it.
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("ef"));
    }) << "ab\r\ncd\r\nef";
    QTest::newRow("frame with paragraphs") << Build([](QTextCursor &c) {
        c.insertText(QStringLiteral("a"));
        c.insertFrame(QTextFrameFormat());
        c.insertText(QStringLiteral("b\n\nc"));
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("d\ne"));
    }) << "a\r\nb\r\n\r\nc\r\nd\r\ne";
    QTest::newRow("empty frame") << Build([](QTextCursor &c) {
        c.insertText(QStringLiteral("a"));
        c.insertFrame(QTextFrameFormat());
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("b"));
    }) << "a\r\n\r\nb";
    QTest::newRow("table 2x2") << Build([](QTextCursor &c) {
        c.insertText(QStringLiteral("ab"));
        // The table starts in a new paragraph after "ab"; each cell is at least one paragraph.
        QTextTable *t = c.insertTable(2, 2);
        t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("x"));
        t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("y\nz"));
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("ef"));
    }) << "ab\r\nx\r\n\r\n\r\ny\r\nz\r\nef";
    QTest::newRow("table in a cell") << Build([](QTextCursor &c) {
        c.insertText(QStringLiteral("ab"));
        QTextTable *t = c.insertTable(1, 2);
        QTextCursor in = t->cellAt(0, 1).firstCursorPosition();
        in.insertText(QStringLiteral("v"));
        QTextTable *n = in.insertTable(1, 2);
        n->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("i"));
        // The block found just past the nested table's last position is the paragraph that follows
        // that table inside the outer cell; "w" goes there.
        QTextCursor(c.document()->findBlock(n->lastPosition() + 1)).insertText(QStringLiteral("w"));
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("ef"));
    }) << "ab\r\n\r\nv\r\n\r\ni\r\nw\r\nef";
    QTest::newRow("table at the start") << Build([](QTextCursor &c) {
        // Inserted at position 0, the table still leaves an empty paragraph before it and one
        // after it.
        QTextTable *t = c.insertTable(1, 2);
        t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("q"));
    }) << "\r\n\r\nq\r\n";
}

void tst_TextDocument::positions()
{
    QFETCH(Build, build);
    QFETCH(QString, expected);

    QTextDocument *doc = m_model->textDocument();
    QTextCursor c(doc);
    build(c);

    // The text, its length, the cache and the block-joining reference must all agree before the
    // position maps are checked.
    QCOMPARE(m_model->text(), expected);
    QCOMPARE(m_model->length(), int(expected.size()));
    QCOMPARE(m_model->cachedText(), expected);
    QCOMPARE(joinedBlocks(doc), expected);

    const QList<int> qtOf = qtOfOurs(expected);
    // characterCount includes the document's final paragraph separator, so the last cursor
    // position is one less than it.
    QCOMPARE(qtOf.last(), doc->characterCount() - 1);
    for (int ours = 0; ours < qtOf.size(); ++ours) {
        if (qtOf[ours] < 0) {
            // Between CR and LF: the end of the paragraph, where the CR is.
            QVERIFY2(m_model->toQt(ours) == qtOf[ours - 1], qPrintable(QStringLiteral("LF at %1").arg(ours)));
            continue;
        }
        // Each position that has a document character must map both ways; only the LF positions
        // are one-way.
        QVERIFY2(m_model->toQt(ours) == qtOf[ours],
                 qPrintable(QStringLiteral("toQt(%1) = %2, expected %3").arg(ours).arg(m_model->toQt(ours)).arg(qtOf[ours])));
        QVERIFY2(m_model->toOurs(qtOf[ours]) == ours,
                 qPrintable(QStringLiteral("toOurs(%1) = %2, expected %3")
                                .arg(qtOf[ours])
                                .arg(m_model->toOurs(qtOf[ours]))
                                .arg(ours)));
    }
    // Every position of a cursor's walk through the document maps back.
    QTextCursor walk(doc);
    // A cursor may skip positions (inside a surrogate pair, for example), so this walk checks only
    // the positions a cursor actually stands on.
    do {
        const int p = walk.position();
        QCOMPARE(m_model->toQt(m_model->toOurs(p)), p);
    } while (walk.movePosition(QTextCursor::NextCharacter));
    // Our end maps to the document's last cursor position, even for an empty document (0 to 0).
    QCOMPARE(m_model->toQt(m_model->length()), doc->characterCount() - 1);
}

// Each row edits the document "ab\ncd" after its text was read and cached.
void tst_TextDocument::cachedTextFollowsEdits_data()
{
    // Each edit goes through Qt directly, or through the model's helpers, so the cache must notice
    // changes it did not make itself.
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("expected");

    QTest::newRow("typing") << Edit([](TextDocument &m) {
        QTextCursor c(m.textDocument());
        c.setPosition(1);
        c.insertText(QStringLiteral("X"));
    }) << "aXb\r\ncd";
    // Document positions 1 to 4 cover "b", the separator and "c", which leaves "ad".
    QTest::newRow("deleting across the break") << Edit([](TextDocument &m) {
        QTextCursor c(m.textDocument());
        c.setPosition(1);
        c.setPosition(4, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }) << "ad";
    QTest::newRow("new paragraph") << Edit([](TextDocument &m) {
        QTextCursor c(m.textDocument());
        c.movePosition(QTextCursor::End);
        c.insertBlock();
    }) << "ab\r\ncd\r\n";
    QTest::newRow("undo") << Edit([](TextDocument &m) {
        QTextCursor c(m.textDocument());
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("e"));
        // The cache has to show the typed "e" first; the undo after that must take it out again.
        QCOMPARE(m.cachedText(), QStringLiteral("ab\r\ncde"));
        m.textDocument()->undo();
    }) << "ab\r\ncd";
    QTest::newRow("redo") << Edit([](TextDocument &m) {
        QTextCursor c(m.textDocument());
        c.insertText(QStringLiteral("0"));
        m.textDocument()->undo();
        QCOMPARE(m.cachedText(), QStringLiteral("ab\r\ncd"));
        m.textDocument()->redo();
    }) << "0ab\r\ncd";
    QTest::newRow("setPlainText") << Edit([](TextDocument &m) {
        m.textDocument()->setPlainText(QStringLiteral("x\ny\nz"));
    }) << "x\r\ny\r\nz";
    QTest::newRow("clear") << Edit([](TextDocument &m) { m.textDocument()->clear(); }) << "";
    QTest::newRow("setHtml") << Edit([](TextDocument &m) {
        m.textDocument()->setHtml(QStringLiteral("<p>p</p><p>q</p>"));
    }) << "p\r\nq";
    // Document positions 3 to 5 are "cd"; the CR LF in the replacement becomes a real paragraph
    // break.
    QTest::newRow("replaceWithoutUndo") << Edit([](TextDocument &m) {
        QTextCursor c(m.textDocument());
        c.setPosition(3);
        c.setPosition(5, QTextCursor::KeepAnchor);
        TextDocument::replaceWithoutUndo(c, QStringLiteral("1\r\n2"));
    }) << "ab\r\n1\r\n2";
    QTest::newRow("withoutUndo") << Edit([](TextDocument &m) {
        m.withoutUndo([&] {
            QTextCursor c(m.textDocument());
            c.insertText(QStringLiteral(">"));
        });
    }) << ">ab\r\ncd";
    // The frame inserted at the end of "ab" adds its own empty paragraph and one more break, so
    // four paragraphs result.
    QTest::newRow("frame inserted") << Edit([](TextDocument &m) {
        QTextCursor c(m.textDocument());
        c.setPosition(2);
        c.insertFrame(QTextFrameFormat());
    }) << "ab\r\n\r\n\r\ncd";
}

void tst_TextDocument::cachedTextFollowsEdits()
{
    QFETCH(Edit, edit);
    QFETCH(QString, expected);

    QTextCursor(m_model->textDocument()).insertText(QStringLiteral("ab\ncd"));
    // The text is read once before the edit, so a stale cached copy would show up in the
    // comparisons that follow.
    QCOMPARE(m_model->cachedText(), QStringLiteral("ab\r\ncd"));
    edit(*m_model);
    // A failed QCOMPARE inside the edit returns only from the lambda, so the test has to stop here
    // by hand.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_model->cachedText(), expected);
    QCOMPARE(m_model->text(), expected);
}

void tst_TextDocument::cachedTextKeptWhileUnchanged()
{
    QTextCursor c(m_model->textDocument());
    c.insertText(QStringLiteral("eins\nzwei"));
    // The address of the cached buffer is kept so the next read can show it was not rebuilt.
    const QChar *first = m_model->cachedText().constData();
    // Two reads with no edit between them must share one buffer.
    QCOMPARE(m_model->cachedText().constData(), first); // the same copy
    // A change of format alone keeps the text but may drop the copy; the
    // text read afterwards is the same.
    c.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Making the whole document bold changes formats only, so the text must read the same
    // afterwards.
    c.mergeCharFormat(bold);
    QCOMPARE(m_model->cachedText(), QStringLiteral("eins\r\nzwei"));
}

void tst_TextDocument::selectedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("expected");
    // from and to are document positions, and the expected text is in our form.
    QTest::newRow("within a paragraph") << "abc\ndef" << 1 << 3 << "bc";
    // Document positions 2 to 6 cover "c", the separator, "d" and "e", so the separator comes out
    // as CR LF.
    QTest::newRow("across one break") << "abc\ndef" << 2 << 6 << "c\r\nde";
    QTest::newRow("empty paragraphs") << "a\n\n\nb" << 0 << 5 << "a\r\n\r\n\r\nb";
    // A selection holding just the paragraph separator reads as CR LF.
    QTest::newRow("only the break") << "a\nb" << 1 << 2 << "\r\n";
    QTest::newRow("nothing") << "a\nb" << 1 << 1 << "";
}

void tst_TextDocument::selectedText()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, expected);
    QTextCursor c(m_model->textDocument());
    c.insertText(text);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    QCOMPARE(TextDocument::selectedText(c), expected);
    // The same as our text from our start for our length.
    const int start = m_model->toOurs(from);
    QCOMPARE(m_model->text().mid(start, m_model->toOurs(to) - start), expected);
}

// ---------------------------------------------------------------- edits without undo

// Each row replaces a selection of "ab\ncd" (document positions) and gives
// the text afterwards and our position of the caret behind the new text.
void tst_TextDocument::replaceWithoutUndo_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");

    // Each break character in a replacement becomes one paragraph break. Inserting "1", a break
    // and "2" after "a" puts the caret at ours 5, behind the "2".
    QTest::newRow("CR LF") << 1 << 1 << "1\r\n2" << "a1\r\n2b\r\ncd" << 5;
    QTest::newRow("CR") << 1 << 1 << "1\r2" << "a1\r\n2b\r\ncd" << 5;
    QTest::newRow("LF") << 1 << 1 << "1\n2" << "a1\r\n2b\r\ncd" << 5;
    QTest::newRow("vertical tab") << 1 << 1 << "1\v2" << "a1\r\n2b\r\ncd" << 5;
    QTest::newRow("form feed") << 1 << 1 << "1\f2" << "a1\r\n2b\r\ncd" << 5;
    QTest::newRow("line separator") << 1 << 1 << QStringLiteral("1\u20282") << "a1\r\n2b\r\ncd" << 5;
    QTest::newRow("paragraph separator") << 1 << 1 << QStringLiteral("1\u20292") << "a1\r\n2b\r\ncd" << 5;
    // Only a CR directly followed by an LF forms one break, so CR CR LF and LF CR each make two.
    QTest::newRow("CR CR LF is two") << 1 << 1 << "\r\r\n" << "a\r\n\r\nb\r\ncd" << 5;
    QTest::newRow("LF CR is two") << 1 << 1 << "\n\r" << "a\r\n\r\nb\r\ncd" << 5;
    // A trailing break in the replacement leaves an empty last paragraph, and the caret goes to
    // the end, at ours 9.
    QTest::newRow("break at the end") << 5 << 5 << "e\r\n" << "ab\r\ncde\r\n" << 9;
    // The control character, byte order mark, object marker and both frame markers are dropped;
    // DEL and tab are kept. That leaves four characters and the caret at 4.
    QTest::newRow("dropped characters") << 0 << 0 << QStringLiteral("\x01x\uFEFF\uFFFC\uFDD0\uFDD1\x7Fy\t")
                                        << "x\x7Fy\tab\r\ncd" << 4;
    // Document positions 1 to 4 take "b", the break and "c"; the dash joins "a" and "d" into one
    // paragraph.
    QTest::newRow("across the break") << 1 << 4 << "-" << "a-d" << 2;
    // The two breaks replace the one removed, so "a" and "d" are separated by an empty paragraph,
    // with the caret at ours 5.
    QTest::newRow("across the break, by breaks") << 1 << 4 << "\n\n" << "a\r\n\r\nd" << 5;
    // Document positions 0 to 5 are the whole text, so an empty replacement leaves an empty
    // document and the caret at 0.
    QTest::newRow("empty replacement") << 0 << 5 << "" << "" << 0;
}

void tst_TextDocument::replaceWithoutUndo()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QFETCH(int, caret);

    QTextDocument *doc = m_model->textDocument();
    QTextCursor c(doc);
    c.insertText(QStringLiteral("ab\ncd"));
    // Inserting "!" and undoing it fills both the undo and the redo stacks, so it can be checked
    // that the replacement clears both.
    c.insertText(QStringLiteral("!"));
    doc->undo(); // something to undo and something to redo
    QVERIFY(doc->isUndoAvailable());
    QVERIFY(doc->isRedoAvailable());
    // With the flag cleared first, the isModified check afterwards proves the replacement itself
    // marks the document as changed.
    doc->setModified(false);
    QCOMPARE(m_model->text(), QStringLiteral("ab\r\ncd"));

    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    TextDocument::replaceWithoutUndo(c, replacement);

    QCOMPARE(m_model->text(), expected);
    QCOMPARE(m_model->toOurs(c.position()), caret);
    // The cursor ends with no selection, standing behind the inserted text.
    QVERIFY(!c.hasSelection());
    QVERIFY(!doc->isUndoAvailable());
    QVERIFY(!doc->isRedoAvailable());
    QVERIFY(doc->isModified());
    // Undo is on again after the replacement, and the history restarts from the replaced text.
    QVERIFY(doc->isUndoRedoEnabled());
    // The history starts anew: the next edit can be undone, back to `expected`.
    c.insertText(QStringLiteral("Z"));
    doc->undo();
    QCOMPARE(m_model->text(), expected);
    // Nothing in the document that counts otherwise in our positions: its
    // only breaks are paragraph separators, and nothing dropped got in.
    const QString raw = doc->toRawText();
    for (const QChar ch : raw) {
        const char16_t u = ch.unicode();
        QVERIFY2(u == QChar::ParagraphSeparator || (!textchars::isLineBreak(u) && !textchars::isDropped(u)),
                 qPrintable(QString::number(u, 16)));
    }
}

void tst_TextDocument::withoutUndoEndsWhenTheEditThrows()
{
    QTextDocument *doc = m_model->textDocument();
    QTextCursor(doc).insertText(QStringLiteral("a"));
    doc->setModified(false);
    // If the QVERIFY inside fails it returns from the lambda before the throw, and the message
    // then reads "no failure".
    const QString message = failureOf([&] {
        m_model->withoutUndo([&] {
            // Undo stays off for the whole callback, so its edit makes no undo step.
            QVERIFY(!doc->isUndoRedoEnabled());
            QTextCursor(doc).insertText(QStringLiteral("b"));
            throw Failure(QStringLiteral("mitten drin"));
        });
    });
    QCOMPARE(message, QStringLiteral("mitten drin"));
    QVERIFY(doc->isUndoRedoEnabled());
    // Turning undo off in QTextDocument clears its stack, so the earlier insertion of "a" can't be
    // undone either.
    QVERIFY(!doc->isUndoAvailable());
    QVERIFY(doc->isModified());
    // The "b" inserted before the throw stays in front of "a"; nothing is rolled back.
    QCOMPARE(m_model->text(), QStringLiteral("ba"));
}

// ---------------------------------------------------------------- files

// Each row: a plain-text file's bytes, text appended after reading, the text
// then, the encoding it was read in, the file saved from it and the encoding
// the model keeps afterwards.
void tst_TextDocument::plainTextRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("append");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<TextEncoding>("readAs");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<TextEncoding>("keptAs");

    // Windows-1252 is the encoding read for the empty file and for pure ASCII.
    const auto cp = TextEncoding::Windows1252;
    const auto utf8 = TextEncoding::Utf8;
    const auto bom = TextEncoding::Utf8Bom;

    QTest::newRow("empty") << QByteArray() << "" << "" << cp << QByteArray() << cp;
    // A lone LF is read as a paragraph break and saved as CR LF.
    QTest::newRow("ASCII, LF") << QByteArray("a\nb") << "" << "a\r\nb" << cp << QByteArray("a\r\nb") << cp;
    // Lone CR, CR LF and LF each make one break; "\n\n" makes two, with an empty paragraph between
    // them.
    QTest::newRow("ASCII, CR and CR LF") << QByteArray("a\rb\r\nc\n\nd") << ""
                                         << "a\r\nb\r\nc\r\n\r\nd" << cp << QByteArray("a\r\nb\r\nc\r\n\r\nd") << cp;
    QTest::newRow("break at the end") << QByteArray("a\r\n") << "" << "a\r\n" << cp << QByteArray("a\r\n") << cp;
    QTest::newRow("Windows-1252") << QByteArray("gr\xfc\xdf \x80\r\nx") << ""
                                  << QStringLiteral("grüß €\r\nx") << cp << QByteArray("gr\xfc\xdf \x80\r\nx") << cp;
    // Bytes that Windows-1252 leaves undefined come in as the C1 code point with the same value
    // and are written back unchanged.
    QTest::newRow("Windows-1252 undefined bytes kept")
        << QByteArray("\x81\x8d\xe4") << "" << QStringLiteral("\u0081\u008d\u00e4") << cp
        << QByteArray("\x81\x8d\xe4") << cp;
    QTest::newRow("UTF-8") << QByteArray("gr\xc3\xbc\xc3\x9f\n\xe2\x82\xac") << ""
                           << QStringLiteral("grüß\r\n€") << utf8 << QByteArray("gr\xc3\xbc\xc3\x9f\r\n\xe2\x82\xac")
                           << utf8;
    // The byte order mark is detected, left out of the text and written again on save.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf" "a\nb") << "" << "a\r\nb" << bom
                                    << QByteArray("\xef\xbb\xbf" "a\r\nb") << bom;
    // An appended character Windows-1252 can't hold makes the save switch to UTF-8 without a byte
    // order mark, and the model keeps that encoding.
    QTest::newRow("Windows-1252 widened to UTF-8")
        << QByteArray("\xe4\n") << kOmega << QStringLiteral("ä\r\n") + kOmega << cp
        << QByteArray("\xc3\xa4\r\n\xce\xa9") << utf8;
    QTest::newRow("ASCII widened to UTF-8") << QByteArray("a") << kSmiley << QStringLiteral("a") + kSmiley << cp
                                            << QByteArray("a\xf0\x9f\x98\x80") << utf8;
    // Appended characters that Windows-1252 holds keep the file in that encoding.
    QTest::newRow("Windows-1252 stays when it holds the text")
        << QByteArray("a") << QStringLiteral("ü€") << QStringLiteral("aü€") << cp << QByteArray("a\xfc\x80") << cp;
    // A file holding only the byte order mark is read as UTF-8 with BOM, and it keeps it when a
    // character beyond Windows-1252 is added.
    QTest::newRow("UTF-8 with BOM keeps it") << QByteArray("\xef\xbb\xbf") << kOmega << kOmega << bom
                                             << QByteArray("\xef\xbb\xbf\xce\xa9") << bom;
    // In a plain-text file, form feed and vertical tab stay characters and are not turned into
    // breaks.
    QTest::newRow("form feed stays a character") << QByteArray("a\fb\vc") << "" << "a\fb\vc" << cp
                                                 << QByteArray("a\fb\vc") << cp;
    // A plain-text model takes RTF source literally, as characters.
    QTest::newRow("RTF-looking text of a plain-text document")
        << QByteArray("{\\rtf1 x}") << "" << "{\\rtf1 x}" << cp << QByteArray("{\\rtf1 x}") << cp;
}

void tst_TextDocument::plainTextRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, append);
    QFETCH(QString, expected);
    QFETCH(TextEncoding, readAs);
    QFETCH(QByteArray, saved);
    QFETCH(TextEncoding, keptAs);

    const QString in = m_dir->filePath(QStringLiteral("in.txt"));
    const QString out = m_dir->filePath(QStringLiteral("out.txt"));
    QVERIFY(writeAll(in, bytes));
    // The plain-text flag is set before loading, so the file is read as text whatever it contains.
    m_model->setPlainText(true);
    m_model->load(in, baseFont());
    QCOMPARE(m_model->encoding(), readAs);
    // Loading does not count as a change.
    QVERIFY(!m_model->textDocument()->isModified());
    QTextCursor c(m_model->textDocument());
    c.movePosition(QTextCursor::End);
    c.insertText(append);
    QCOMPARE(m_model->text(), expected);

    m_model->save(out);
    QCOMPARE(readAll(out), saved);
    // Saving can change the encoding the model keeps, as in the widening rows.
    QCOMPARE(m_model->encoding(), keptAs);
    QVERIFY(m_model->isPlainText());

    // Read again, the same text in the encoding it was saved in.
    TextDocument again;
    again.setPlainText(true);
    again.load(out, baseFont());
    QCOMPARE(again.text(), expected);
    QCOMPARE(again.encoding(), keptAs);
}

// Each row: whether the model is plain text, the file's bytes, and the text
// and encoding read.
void tst_TextDocument::readChoosesForm_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<TextEncoding>("encoding");

    // An RTF model reads RTF; the reported encoding for RTF is Windows-1252 in these rows.
    QTest::newRow("RTF model, RTF file") << false << QByteArray("{\\rtf1 a\\par b}") << "a\r\nb"
                                         << TextEncoding::Windows1252;
    // White space before the opening brace still counts as RTF.
    QTest::newRow("RTF model, RTF after white space") << false << QByteArray(" \r\n{\\rtf1 a}") << "a"
                                                      << TextEncoding::Windows1252;
    // An RTF model reads a non-RTF file as text, and detects its UTF-8 bytes.
    QTest::newRow("RTF model, text file") << false << QByteArray("a\r\n\xc3\xa4") << QStringLiteral("a\r\nä")
                                          << TextEncoding::Utf8;
    QTest::newRow("plain model, RTF file") << true << QByteArray("{\\rtf1 a\\par b}") << "{\\rtf1 a\\par b}"
                                           << TextEncoding::Windows1252;
}

void tst_TextDocument::readChoosesForm()
{
    QFETCH(bool, plain);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QFETCH(TextEncoding, encoding);

    const QString path = m_dir->filePath(QStringLiteral("form"));
    QVERIFY(writeAll(path, bytes));
    m_model->setPlainText(plain);
    // read gives a new document and its encoding, and leaves the model alone; only adopt would
    // install it.
    const TextDocument::Loaded loaded = m_model->read(path, baseFont());
    QVERIFY(loaded.document);
    QCOMPARE(loaded.encoding, encoding);
    // The raw text holds U+2029 breaks; withCrLf turns them into our CR LF form for comparison.
    QCOMPARE(textchars::withCrLf(loaded.document->toRawText()), expected);
    QCOMPARE(loaded.document->defaultFont(), baseFont());
    QVERIFY(!loaded.document->isModified());
    QVERIFY(!loaded.document->isUndoAvailable());
    // The new document starts with no history, but with undo turned on.
    QVERIFY(loaded.document->isUndoRedoEnabled());
    // Reading is all: the model has not changed.
    QCOMPARE(m_model->text(), QString());
    QCOMPARE(m_model->isPlainText(), plain);
}

// Each row: a text file's bytes and the text read from it, by a plain-text
// model and by an RTF model (which reads what is no RTF as text). A text
// file is one more way text comes in: what the document cannot hold is
// dropped, as from the keyboard or the clipboard.
// A plain-text file's characters survive reading and saving, control
// characters and odd code points included; only the document's own frame
// markers, which it cannot hold as text, are dropped.
void tst_TextDocument::plainTextKeepsItsCharacters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("saved");

    // Control characters survive both a plain-text read and saving.
    QTest::newRow("control characters") << QByteArray("a\x01" "b\x1b" "c") << "a\x01" "b\x1b" "c"
                                        << QByteArray("a\x01" "b\x1b" "c");
    QTest::newRow("object marker") << QByteArray("a\xef\xbf\xbc" "b") << "a\uFFFCb" << QByteArray("a\xef\xbf\xbc" "b");
    QTest::newRow("byte order mark inside") << QByteArray("a\xef\xbb\xbf" "b") << "a\uFEFFb"
                                            << QByteArray("a\xef\xbb\xbf" "b");
    QTest::newRow("noncharacter") << QByteArray("a\xef\xb7\xaf" "b") << "a\uFDEFb" << QByteArray("a\xef\xb7\xaf" "b");
    // The two frame markers are dropped on reading, so only "ab" is read and saved.
    QTest::newRow("frame markers dropped") << QByteArray("a\xef\xb7\x90" "b\xef\xb7\x91") << "ab" << QByteArray("ab");
    QTest::newRow("tab, vertical tab and form feed") << QByteArray("a\tb\vc\fd") << "a\tb\vc\fd"
                                                     << QByteArray("a\tb\vc\fd");
}

void tst_TextDocument::plainTextKeepsItsCharacters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QFETCH(QByteArray, saved);

    const QString path = m_dir->filePath(QStringLiteral("odd.txt"));
    QVERIFY(writeAll(path, bytes));
    // Each kind of model reads the same file; the RTF model reads it as text because it is no RTF.
    for (const bool plain : {true, false}) {
        TextDocument model;
        model.setPlainText(plain);
        model.load(path, baseFont());
        // On failure the message shows the text that was read in hex, since most of these
        // characters don't print.
        QVERIFY2(model.text() == expected,
                 qPrintable(QStringLiteral("%1 model reads %2")
                                .arg(plain ? QStringLiteral("plain-text") : QStringLiteral("RTF"))
                                .arg(QString::fromLatin1(model.text().toUtf8().toHex(' ')))));
        // Switching to plain text before serializing writes the text as a text file, whichever way
        // it was read.
        model.setPlainText(true);
        QCOMPARE(model.serialize(), saved);
    }
}

// A picture (in a document read as RTF and then kept as plain text) is
// nothing plain text can hold: it is left out, and the file keeps its
// encoding.
void tst_TextDocument::plainTextLeavesPicturesOut()
{
    QTextDocument *doc = m_model->textDocument();
    QTextCursor c(doc);
    c.insertText(QStringLiteral("a"));
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("bild")), img);
    c.insertImage(QStringLiteral("bild"));
    // The string literal's "\xe4" is the single character U+00E4, which Windows-1252 can hold.
    c.insertText(QStringLiteral("\xe4\nb"));
    // Six characters: "a", the picture, U+00E4, CR, LF and "b".
    QCOMPARE(m_model->length(), 6); // the picture is one character of the text
    m_model->setPlainText(true);
    // The picture is left out, and U+00E4 is written as the single byte it has in Windows-1252.
    QCOMPARE(m_model->serialize(), QByteArray("a\xe4\r\nb"));
    QCOMPARE(m_model->encoding(), TextEncoding::Windows1252);
}

void tst_TextDocument::rtfRoundTrip_data()
{
    QTest::addColumn<Build>("build");

    QTest::newRow("paragraphs") << Build([](QTextCursor &c) { c.insertText(QStringLiteral("eins\n\nzwei\n")); });
    QTest::newRow("characters beyond Windows-1252") << Build([](QTextCursor &c) {
        // Characters beyond Windows-1252 and RTF's own braces and backslash must come back
        // unchanged from RTF.
        c.insertText(QStringLiteral("grüß ") + kOmega + kSmiley + QStringLiteral(" €\t{}\\x"));
    });
    QTest::newRow("character formats") << Build([](QTextCursor &c) {
        CharFormat f;
        f.style = CharFormat::Bold;
        insertFormatted(c, QStringLiteral("fett"), f, FStyle);
        f.style = CharFormat::Italic | CharFormat::Underline | CharFormat::StrikeOut;
        insertFormatted(c, QStringLiteral("alles"), f, FStyle);
        f.name = QStringLiteral("Courier New");
        f.setSize(17);
        f.autoColor = false;
        f.color = QColor(0x12, 0x80, 0xff);
        insertFormatted(c, QStringLiteral("courier\nneu"), f, FName | FSize | FColor);
        // An empty format ends the run of formatted text, so "x" takes the document's defaults.
        c.insertText(QStringLiteral("x"), QTextCharFormat());
    });
    QTest::newRow("paragraph formats") << Build([](QTextCursor &c) {
        c.insertText(QStringLiteral("rechts"));
        ParaFormat p;
        p.alignment = ParaFormat::Right;
        p.firstIndent = 30;
        p.leftIndent = -12;
        p.rightIndent = 7;
        formatParagraph(c, p, FAlignment | FFirstIndent | FLeftIndent | FRightIndent);
        c.insertBlock();
        c.insertText(QStringLiteral("mitte"));
        // insertBlock carries the previous block format over, so all four fields are applied from
        // a fresh ParaFormat to clear the first paragraph's indents.
        p = ParaFormat();
        p.alignment = ParaFormat::Center;
        formatParagraph(c, p, FAlignment | FFirstIndent | FLeftIndent | FRightIndent);
        c.insertBlock();
        // p still has its zero indents from the paragraph before; only alignment and left indent
        // are applied here.
        p.alignment = ParaFormat::Justify;
        p.leftIndent = 25;
        formatParagraph(c, p, FAlignment | FLeftIndent);
    });
    QTest::newRow("bullets") << Build([](QTextCursor &c) {
        c.insertText(QStringLiteral("vorher"));
        c.insertBlock();
        c.insertText(QStringLiteral("eins"));
        bulletParagraph(c);
        c.insertBlock();
        c.insertText(QStringLiteral("zwei"));
        bulletParagraph(c);
        c.insertBlock();
        // A bulleted paragraph with no text must keep its bullet through the round trip too.
        bulletParagraph(c); // an empty bulleted paragraph
        c.insertBlock();
        QTextBlockFormat plainBlock;
        // Setting an empty block format replaces the inherited bullet format, so "nachher" is an
        // ordinary paragraph.
        c.setBlockFormat(plainBlock);
        c.insertText(QStringLiteral("nachher"));
    });
}

void tst_TextDocument::rtfRoundTrip()
{
    QFETCH(Build, build);

    // The default font is set before building, so format dumps of this document and of the
    // reloaded one (loaded with the same font) share one base.
    m_model->textDocument()->setDefaultFont(baseFont());
    QTextCursor c(m_model->textDocument());
    build(c);
    const QString path = m_dir->filePath(QStringLiteral("round.rtf"));
    m_model->save(path);
    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.startsWith("{\\rtf1"));
    // Every LF in the saved RTF must directly follow a CR; a LF at index 0 fails the check.
    for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1))
        QVERIFY2(i > 0 && bytes[i - 1] == '\r', "line ends in CR LF");

    TextDocument again;
    // load on a model left in its default state detects the RTF and leaves the model as non-plain.
    again.load(path, baseFont());
    QVERIFY(!again.isPlainText());
    QCOMPARE(again.text(), m_model->text());
    // Every character's and every paragraph's format must survive saving and loading.
    QCOMPARE(formatsOf(again.textDocument()), formatsOf(m_model->textDocument()));
    QVERIFY(!again.textDocument()->isModified());

    // What a load gives and what serialize() gives agree.
    const TextDocument::Loaded parsed = again.parse(m_model->serialize(), baseFont());
    QCOMPARE(textchars::withCrLf(parsed.document->toRawText()), m_model->text());
}

// Each row: a path that cannot be read and the message it raises.
void tst_TextDocument::failedReadLeavesModel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // The %s in each message is filled with the path by formatMessage before the comparison.
    QTest::newRow("missing file") << "fehlt.rtf" << "Kann Datei %s nicht öffnen";
    QTest::newRow("missing folder") << "fehlt/nichts.txt" << "Kann Datei %s nicht öffnen";
    // A folder exists at this path but can't be read as a file.
    QTest::newRow("folder") << "ordner" << "Kann Datei %s nicht öffnen";
    QTest::newRow("folder with a slash") << "ordner/" << "Kann Datei %s nicht öffnen";
}

void tst_TextDocument::failedReadLeavesModel()
{
    QFETCH(QString, name);
    QFETCH(QString, message);

    // mkpath also succeeds when the folder already exists from an earlier row.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("ordner")));
    const QString path = m_dir->filePath(name);

    // A model with a file, an encoding, text, undo history and changes.
    const QString own = m_dir->filePath(QStringLiteral("own.txt"));
    // These bytes are valid UTF-8, so the model's encoding afterwards is Utf8.
    QVERIFY(writeAll(own, "gr\xc3\xbc\xc3\x9f"));
    m_model->setPlainText(true);
    m_model->load(own, baseFont());
    m_model->setFileName(own);
    // This edit gives the model a changed document with undo history, so the check can show that a
    // failed read keeps both.
    QTextCursor(m_model->textDocument()).insertText(QStringLiteral("x\n"));
    QTextDocument *before = m_model->textDocument();
    const QString text = m_model->cachedText();
    // The spy counts document replacements; a failed load must cause none.
    QSignalSpy replaced(m_model.get(), &TextDocument::textDocumentReplaced);

    QCOMPARE(failureOf([&] { m_model->load(path, baseFont()); }), formatMessage(message, path));
    // read must raise the same message as load for the same path.
    QCOMPARE(failureOf([&] { (void)m_model->read(path, baseFont()); }), formatMessage(message, path));

    // The same document object is still installed, not just one with equal text.
    QCOMPARE(m_model->textDocument(), before);
    QCOMPARE(replaced.count(), 0);
    QCOMPARE(m_model->text(), text);
    QCOMPARE(m_model->cachedText(), text);
    QCOMPARE(m_model->fileName(), own);
    QCOMPARE(m_model->encoding(), TextEncoding::Utf8);
    QVERIFY(m_model->isPlainText());
    QVERIFY(before->isModified());
    QVERIFY(before->isUndoAvailable());
}

void tst_TextDocument::failedSaveRaises()
{
    QTextCursor(m_model->textDocument()).insertText(QStringLiteral("a"));
    // The folder does not exist, so the file can't be created.
    const QString path = m_dir->filePath(QStringLiteral("fehlt/neu.rtf"));
    QCOMPARE(failureOf([&] { m_model->save(path); }), formatMessage(QStringLiteral("Kann Datei %s nicht erstellen"), path));
    // A failed save leaves no partial file behind.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(m_model->text(), QStringLiteral("a"));
}

void tst_TextDocument::adoptReplacesText()
{
    QTextDocument *first = m_model->textDocument();
    QTextCursor(first).insertText(QStringLiteral("alt"));
    QCOMPARE(m_model->cachedText(), QStringLiteral("alt"));
    QSignalSpy replaced(m_model.get(), &TextDocument::textDocumentReplaced);

    TextDocument::Loaded loaded;
    loaded.document = std::make_unique<QTextDocument>();
    // The new document is built on its own and marked modified, so the check can show that adopt
    // clears the flag.
    QTextCursor(loaded.document.get()).insertText(QStringLiteral("neu\ntext"));
    loaded.document->setModified(true);
    loaded.encoding = TextEncoding::Utf8Bom;
    QTextDocument *second = loaded.document.get();

    // adopt hands the old document back to the caller and installs the new one.
    std::unique_ptr<QTextDocument> old = m_model->adopt(std::move(loaded));
    QCOMPARE(old.get(), first);
    // The returned document has no parent, so the unique_ptr is its only owner.
    QVERIFY(!old->parent());
    QCOMPARE(m_model->textDocument(), second);
    // The model becomes the parent of the adopted document.
    QCOMPARE(second->parent(), static_cast<QObject *>(m_model.get()));
    QCOMPARE(replaced.count(), 1);
    // The signal's first argument is the newly installed document.
    QCOMPARE(replaced.at(0).at(0).value<QTextDocument *>(), second);
    QVERIFY(!second->isModified());
    QCOMPARE(m_model->encoding(), TextEncoding::Utf8Bom);
    QCOMPARE(m_model->cachedText(), QStringLiteral("neu\r\ntext"));
    // Length 9 is three letters, CR LF and four letters.
    QCOMPARE(m_model->length(), 9);

    // The cache follows the new text, and no longer the old one.
    QTextCursor(second).insertText(QStringLiteral(">"));
    QCOMPARE(m_model->cachedText(), QStringLiteral(">neu\r\ntext"));
    // Edits to the old document no longer reach the cache.
    QTextCursor(old.get()).insertText(QStringLiteral("!"));
    QCOMPARE(m_model->cachedText(), QStringLiteral(">neu\r\ntext"));
    // Deleting the old document leaves the model's own text readable.
    old.reset(); // the caller deletes the old text; the model does not notice
    QCOMPARE(m_model->text(), QStringLiteral(">neu\r\ntext"));
    QTextCursor(second).insertText(QStringLiteral("<"));
    QCOMPARE(m_model->cachedText(), QStringLiteral("<>neu\r\ntext"));
}

// ---------------------------------------------------------------- search and replace

// Each row: the document ("\n" between paragraphs), the selection in our
// positions, the search text, the options and where the match starts (-1:
// none).
void tst_TextDocument::findInDocument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("find");
    QTest::addColumn<TFindOptions>("options");
    QTest::addColumn<int>("expected");

    const TFindOptions down = frDown;
    // Without frDown the search runs backward from the selection.
    const TFindOptions up = {};
    // Matches are reported in our positions: in "ab\r\ncd\r\nef" the "ef" starts at 8.
    QTest::newRow("in the third paragraph") << "ab\ncd\nef" << 0 << 0 << "ef" << down << 8;
    // Searching backward from the end at 9 without match case, "XY" finds the nearer "xy" at 4
    // before the one at 0.
    QTest::newRow("backward from the end") << "xy\nxy\nz" << 9 << 0 << "XY" << up << 4;
    // A find text with CR LF matches across a paragraph break.
    QTest::newRow("across a break") << "ab\ncd" << 0 << 0 << "b\r\nc" << down << 1;
    // "ab" inside "xab" is no whole word; after the break, "ab" at 5 is one, since the break
    // counts as a word boundary.
    QTest::newRow("break as a word boundary") << "xab\nab" << 0 << 0 << "ab" << (down | frWholeWord) << 5;
    QTest::newRow("match case") << "Ab\nab" << 0 << 0 << "ab" << (down | frMatchCase) << 4;
    // The search starts behind the selection from 4 to 5, so the "a" at 4 is skipped and 5 is
    // found.
    QTest::newRow("behind the selection") << "aa\naa" << 4 << 1 << "a" << down << 5;
    QTest::newRow("not found") << "ab\ncd" << 0 << 0 << "bc" << down << -1;
    QTest::newRow("empty document") << "" << 0 << 0 << "a" << down << -1;
    // An empty find text matches nothing.
    QTest::newRow("empty search text") << "abc" << 0 << 0 << "" << down << -1;
}

void tst_TextDocument::findInDocument()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, find);
    QFETCH(TFindOptions, options);
    QFETCH(int, expected);

    QTextCursor(m_model->textDocument()).insertText(text);
    const std::optional<int> hit = FindInDocument(*m_model, selStart, selLength, find, options);
    QCOMPARE(hit.value_or(-1), expected);
    // The same as ScanBuffer over the text.
    const QString &all = m_model->cachedText();
    // ScanBuffer works on the raw UTF-16 of the cached text with the same selection and options,
    // and must find the same place.
    const std::optional<int> scanned = ScanBuffer(reinterpret_cast<const char16_t *>(all.utf16()), int(all.size()),
                                                  selStart, selLength, find, options);
    QCOMPARE(scanned.value_or(-1), expected);
}

// Each row: the document, the selection (our positions), find and replace
// text, options, the text afterwards, how many were replaced, and our
// position of the caret afterwards (-1: stays).
void tst_TextDocument::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<TFindOptions>("options");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("caret");

    const TFindOptions none = {};
    // Three matches in two paragraphs. The caret ends behind the last "x", at ours 6.
    QTest::newRow("in several paragraphs") << "ab ab\nab" << 0 << 0 << "ab" << "x" << none << "x x\r\nx" << 3 << 6;
    // A CR LF replacement makes new paragraphs. The caret ends behind the second break, at ours 6
    // in "a\r\nb\r\nc".
    QTest::newRow("replacement with breaks") << "a-b-c" << 0 << 0 << "-" << "\r\n" << none << "a\r\nb\r\nc" << 2
                                             << 6;
    // A find text holding a break joins paragraphs: two matches leave "+", a break and "+", with
    // the caret at 4.
    QTest::newRow("find text with a break") << "a\nb\na\nb" << 0 << 0 << "a\r\nb" << "+" << none << "+\r\n+" << 2
                                            << 4;
    // The selected "ab" matches "AB" and is replaced. The "ab" before it stays, so the count is 1
    // and the caret is at 5.
    QTest::newRow("selection replaced first") << "ab\nab" << 4 << 2 << "AB" << "c" << none << "ab\r\nc" << 1 << 5;
    // The selection from 1 to 6 is "b\r\ncd", which matches across the break, so one replacement
    // gives "a=\r\nab".
    QTest::newRow("selection across paragraphs")
        << "ab\ncd\nab" << 1 << 5 << "B\r\nCD" << "=" << none << "a=\r\nab" << 1 << 2;
    // "abc" is no whole-word match. The two "ab" words become "W", and the caret ends behind the
    // last one, at 8.
    QTest::newRow("whole words only") << "ab abc\nab" << 0 << 0 << "ab" << "W" << TFindOptions(frWholeWord)
                                      << "W abc\r\nW" << 2 << 8;
    // With nothing found the result carries no caret, which the table marks as -1.
    QTest::newRow("nothing found") << "abc" << 1 << 0 << "x" << "y" << none << "abc" << 0 << -1;
}

void tst_TextDocument::longWorkReportsProgress_data()
{
    QTest::addColumn<QString>("work");
    QTest::newRow("reading RTF") << "read";
    QTest::newRow("writing RTF") << "write";
    QTest::newRow("replace-all") << "replace";
    QTest::newRow("replace-all across paragraph breaks") << "replace breaks";
}

void tst_TextDocument::longWorkReportsProgress()
{
    // Work over much text tells how far it got, from the start to the whole
    // of it, never going back.
    QFETCH(QString, work);
    QList<std::pair<qint64, qint64>> reports;
    // Every call is recorded so the order and range of reports can be checked afterwards.
    const Progress progress = [&reports](qint64 done, qint64 total) { reports.append({done, total}); };
    // 3001 paragraphs, about 400 KB of RTF.
    QTextCursor(m_model->textDocument()).insertText(QStringLiteral("Ein Absatz mit etwas Text und mehr Text darin, "
                                                                   "lang genug für mehr als hundert Zeichen je Absatz.\n")
                                                        .repeated(3000)
                                                    + QStringLiteral("Letzter Absatz mit etwas Text darin."));
    qint64 total = 0;
    if (work == QLatin1String("read")) {
        const QString path = m_dir->filePath(QStringLiteral("lang.rtf"));
        m_model->save(path);
        total = QFileInfo(path).size();
        // Over 300 KB, so the reading has enough bytes to report more than once.
        QVERIFY(total > 300 * 1024);
        // For reading, progress counts bytes of the file, so the expected end is the file size.
        TextDocument::Loaded loaded = m_model->read(path, QFont(), progress);
        QCOMPARE(loaded.document->blockCount(), 3001);
    } else if (work == QLatin1String("write")) {
        // For writing, progress counts document characters, so the expected end is the character
        // count.
        total = m_model->textDocument()->characterCount();
        QVERIFY(!m_model->serialize(progress).isEmpty());
    } else if (work == QLatin1String("replace")) {
        const ReplaceAllResult result =
            ReplaceAll(*m_model, QTextCursor(m_model->textDocument()), QStringLiteral("etwas"),
                       QStringLiteral("viel"), frDown | frReplaceAll, progress);
        // Each of the 3001 paragraphs holds "etwas" once, and the expected last report here is
        // (3001, 3001).
        QCOMPARE(result.replaced, 3001);
        total = 3001;
    } else {
        const ReplaceAllResult result = ReplaceAll(*m_model, QTextCursor(m_model->textDocument()),
                                                   QStringLiteral(".\r\nEin"), QStringLiteral(". Ein"),
                                                   frDown | frReplaceAll, progress);
        // Each of the first 3000 paragraphs ends in "." and a break, but only 2999 of those breaks
        // are followed by "Ein".
        QCOMPARE(result.replaced, 2999); // not before "Letzter"
        // Read after the replacements, so it is the character count of the joined text.
        total = m_model->textDocument()->characterCount();
    }
    QVERIFY2(reports.size() >= 2, qPrintable(QString::number(reports.size())));
    for (qsizetype i = 0; i < reports.size(); ++i) {
        // Each report must stay within 0 and its total, and never go back.
        QVERIFY(reports[i].first >= 0 && reports[i].first <= reports[i].second);
        if (i > 0)
            QVERIFY(reports[i].first >= reports[i - 1].first);
    }
    // The last report must cover the whole work: done equals total.
    QCOMPARE(reports.last(), std::make_pair(total, total));
}

void tst_TextDocument::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(TFindOptions, options);
    QFETCH(QString, expected);
    QFETCH(int, count);
    QFETCH(int, caret);

    QTextDocument *doc = m_model->textDocument();
    QTextCursor(doc).insertText(text);
    // Clearing the flag lets the check below show that only a replacement marks the document as
    // changed.
    doc->setModified(false);
    QTextCursor c(doc);
    // The selection is given in our positions and turned into document positions for the cursor.
    c.setPosition(m_model->toQt(selStart));
    c.setPosition(m_model->toQt(selStart + selLength), QTextCursor::KeepAnchor);

    // The insertion above is the undo step the replacements must leave in place beneath their own.
    QVERIFY(doc->isUndoAvailable()); // the text's insertion
    const ReplaceAllResult result = ReplaceAll(*m_model, c, find, replace, options);
    QCOMPARE(m_model->text(), expected);
    QCOMPARE(result.replaced, count);
    // A caret is given only when something was replaced; without one the row expects -1.
    QCOMPARE(result.caret ? m_model->toOurs(result.caret->position()) : -1, caret);
    QCOMPARE(doc->isModified(), count > 0);
    QCOMPARE(m_model->cachedText(), expected);
    // All replacements are one undo step, and the history before stays.
    if (count > 0) {
        // One undo takes back every replacement at once, back to the original text in CR LF form.
        doc->undo();
        QCOMPARE(m_model->text(), textchars::withCrLf(text));
    }
    QVERIFY(doc->isUndoAvailable());
    // The next undo removes the original insertion, leaving an empty document.
    doc->undo();
    QCOMPARE(m_model->text(), QString());
}

// ---------------------------------------------------------------- break characters

void tst_TextDocument::normalize_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("empty") << "" << "";
    // A CR LF pair is one break, and every break comes out as a single LF.
    QTest::newRow("CR LF is one break") << "a\r\nb" << "a\nb";
    QTest::newRow("CR and LF") << "a\rb\nc" << "a\nb\nc";
    // Only CR directly followed by LF pairs up; CR CR LF gives two breaks.
    QTest::newRow("CR CR LF is two") << "\r\r\n" << "\n\n";
    QTest::newRow("LF CR is two") << "\n\r" << "\n\n";
    QTest::newRow("trailing CR") << "a\r" << "a\n";
    // Line and paragraph separators, vertical tab and form feed all become LF.
    QTest::newRow("separators, tab, feeds")
        << QStringLiteral("a\u2028b\u2029c\vd\fe") << "a\nb\nc\nd\ne";
    // Control characters, the frame markers, the other noncharacter, the object marker and the
    // byte order mark are dropped.
    QTest::newRow("dropped") << QStringLiteral("\x01\x1f\uFDD0\uFDD1\uFDEF\uFFFC\uFEFFa") << "a";
    // Tab, DEL, no-break space, zero-width space and the replacement character are kept.
    QTest::newRow("kept") << QStringLiteral("\t\x7f\u00a0\u200b\uFFFD") << QStringLiteral("\t\x7f\u00a0\u200b\uFFFD");
    QTest::newRow("surrogate pair kept") << kSmiley << kSmiley;
}

void tst_TextDocument::normalize()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(textchars::normalize(in), out);
    // Normalized output contains only LF breaks and kept characters, so a second pass must leave
    // it as it is.
    QCOMPARE(textchars::normalize(out), out); // normalizing twice changes nothing
}

void tst_TextDocument::firstLine_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("no break") << "abc" << "abc";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("CR LF") << "ab\r\ncd" << "ab";
    QTest::newRow("LF") << "ab\ncd" << "ab";
    // A leading break gives an empty first line.
    QTest::newRow("leading break") << "\nab" << "";
    QTest::newRow("vertical tab") << "a\vb" << "a";
    QTest::newRow("form feed") << "a\fb" << "a";
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << "a";
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << "a";
    // A tab does not end a line.
    QTest::newRow("tab is no break") << "a\tb" << "a\tb";
}

void tst_TextDocument::firstLine()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    // firstLine gives a view into its input, turned into a string for comparison.
    QCOMPARE(textchars::firstLine(in).toString(), out);
}

void tst_TextDocument::withCrLf_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("LF") << "a\nb" << "a\r\nb";
    // A paragraph separator becomes CR LF.
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << "a\r\nb";
    // Each frame marker also becomes a paragraph break in CR LF form.
    QTest::newRow("frame markers") << QStringLiteral("a\uFDD0b\uFDD1c") << "a\r\nb\r\nc";
    QTest::newRow("empty paragraphs") << "\n\n" << "\r\n\r\n";
    // A line separator is not a paragraph break and stays as it is.
    QTest::newRow("line separator stays") << QStringLiteral("a\u2028b") << QStringLiteral("a\u2028b");
    QTest::newRow("no break") << "abc" << "abc";
}

void tst_TextDocument::withCrLf()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(textchars::withCrLf(in), out);
}

// Creates the application object Qt Test needs and runs every private slot of the class in turn.
QTEST_MAIN(tst_TextDocument)
#include "tst_textdocument.moc"
