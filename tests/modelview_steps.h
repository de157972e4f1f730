#pragma once
// Random edits of a document through its view (the rich text control) and
// the checks that the model and the view still agree after each of them.
// tst_modelview runs seeded sequences of these steps; fuzz_modelview decodes
// the fuzzer's bytes into the same steps.
//
// The checks after every step:
//  (a) the text: the model's text() and length(), the view's GetText() and
//      TextLength(), the model's cached text and the paragraphs of the
//      QTextDocument joined with CR LF are the same; the document holds no
//      character it cannot hold (control characters other than tab,
//      vertical tab and form feed, object markers other than pictures,
//      byte order marks) and no frame but tables, whose markers are one
//      start per cell and one end (a plain-text document holds none);
//  (b) positions: every document position maps to ours and back as the
//      text says, the view's selection is the cursor's, and SetSelection
//      selects what it is given (a position inside a CR LF selects from the
//      paragraph's end);
//  (c) saving: the document serialized and read back into a fresh model
//      has the same text (a line separator is written as a paragraph break;
//      plain text has no pictures; a plain-text file in Windows-1252 whose
//      bytes are valid UTF-8 reads back as UTF-8), and for RTF the same
//      paragraph formats and the same character format for every character.
//      Every few steps the same through real files: SaveFile, then LoadFile
//      into a second control.
// Besides, a step that is one undo step (a paste, a plain-text insertion,
// deleting a selection, a format change, a replace-all) is sometimes undone
// at once: text and formats must be as before and the history before the
// step must still be there. Undo followed by redo must give the text back,
// and ReplaceSelection and AppendLine must drop the undo history.
//
// Positions inside a surrogate pair are never chosen: the keys never put
// the caret there either.

#include "model/docformat.h"
#include "model/formats.h"
#include "model/textdocument.h"
#include "search/findreplace.h"
#include "system/errors.h"
#include "widgets/richedit.h"

#include <QRegularExpression>
#include <QTextTable>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>

#include <algorithm>
#include <cstdint>
#include <random>

namespace modelview {

// ---------------------------------------------------------------- choices

/// Where a sequence takes its choices from.
class Choices
{
public:
    virtual ~Choices() = default;
    /// A number in [0, n); 0 when n <= 1.
    virtual int below(int n) = 0;
    /// No more choices to make (the fuzzer's bytes are used up).
    virtual bool done() const { return false; }

    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template<typename T, size_t N> const T &pick(const T (&items)[N]) { return items[below(int(N))]; }
};

/// Choices from a seeded generator: the same seed, the same sequence.
class SeededChoices final : public Choices
{
public:
    explicit SeededChoices(quint32 seed) : m_gen(seed) {}
    int below(int n) override
    {
        if (n <= 1)
            return 0;
        return int(m_gen() % quint32(n));
    }

private:
    std::mt19937 m_gen;
};

/// Choices read from bytes, one byte per choice of up to 256 options and
/// two for more; zeros once the bytes are used up.
class ByteChoices final : public Choices
{
public:
    ByteChoices(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    int below(int n) override
    {
        if (n <= 1)
            return 0;
        unsigned v = byte();
        if (n > 256)
            v = (v << 8) | byte();
        return int(v % unsigned(n));
    }
    bool done() const override { return m_at >= m_size; }

private:
    unsigned byte() { return m_at < m_size ? m_data[m_at++] : 0u; }
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// ---------------------------------------------------------------- helpers

/// Characters for text, weighted towards a few letters so that searches
/// find something: ASCII, German letters, the euro sign, a letter beyond
/// Windows-1252, a character beyond the BMP, tab and blank, RTF's special
/// characters, no-break space, soft hyphen and a zero-width joiner.
inline QString randomChar(Choices &ch)
{
    static const char16_t *const chars[] = {u"a",      u"a",      u"b",      u"b",      u"A",      u"B",
                                            u"c",      u" ",      u" ",      u"\t",     u"1",      u"\u00e4",
                                            u"\u00df", u"\u20ac", u"\u00c9", u"\u03a9", u"\U0001F600", u"{",
                                            u"}",      u"\\",     u"\u00a0", u"\u00ad", u"\u200d"};
    return QString::fromUtf16(ch.pick(chars));
}

/// Text as it comes from outside: breaks of every kind and characters the
/// document drops among the letters.
inline QString randomText(Choices &ch, int maxLength)
{
    static const char16_t *const breaks[] = {u"\r\n", u"\r", u"\n", u"\v", u"\f", u"\u2028", u"\u2029",
                                             u"\r\r\n", u"\n\r"};
    static const char16_t *const dropped[] = {u"\x01", u"\x1b", u"\uFEFF", u"\uFFFC", u"\uFDD0", u"\uFDEF"};
    QString s;
    const int n = ch.below(maxLength + 1);
    for (int i = 0; i < n; ++i) {
        const int kind = ch.below(100);
        if (kind < 12)
            s += QString::fromUtf16(ch.pick(breaks));
        else if (kind < 15)
            s += QString::fromUtf16(ch.pick(dropped));
        else
            s += randomChar(ch);
    }
    return s;
}

/// Our text split into paragraphs: the document's blocks joined with CR LF.
inline QString joinedBlocks(const QTextDocument *doc)
{
    QString s;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin())
            s += QLatin1String("\r\n");
        s += b.text();
    }
    return s;
}

inline bool insideCrLf(const QString &text, int pos)
{
    return pos > 0 && pos < text.size() && text[pos - 1] == u'\r' && text[pos] == u'\n';
}

inline bool insideSurrogatePair(const QString &text, int pos)
{
    return pos > 0 && pos < text.size() && text[pos - 1].isHighSurrogate() && text[pos].isLowSurrogate();
}

/// A random position of our text (0 .. length), never inside a surrogate
/// pair; with `crLf` false never inside a CR LF either.
inline int randomPosition(Choices &ch, const QString &text, bool crLf = true)
{
    int p = ch.below(int(text.size()) + 1);
    if (insideSurrogatePair(text, p) || (!crLf && insideCrLf(text, p)))
        --p;
    return p;
}

/// The document position of each of our positions, read from our text:
/// every character but the LF of a CR LF is one document character; the
/// position between CR and LF has the CR's (the paragraph's end).
inline QList<int> qtOfOurs(const QString &ours)
{
    QList<int> map;
    map.reserve(ours.size() + 1);
    int qt = 0;
    for (int i = 0; i < ours.size(); ++i) {
        map << qt;
        if (ours[i] == u'\r' && i + 1 < ours.size() && ours[i + 1] == u'\n') {
            map << qt;
            ++i;
        }
        ++qt;
    }
    map << qt;
    return map;
}

inline QString visible(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    s.replace(QLatin1Char('\v'), QLatin1String("\\v"));
    s.replace(QLatin1Char('\f'), QLatin1String("\\f"));
    QString out;
    for (const QChar c : std::as_const(s)) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x2028 && c.unicode() <= 0x2029) || c.unicode() >= 0xFDD0)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

/// Every character with the format the program sees, and every paragraph's
/// format, one entry each.
/// `skipBlock`: a paragraph left out, whose text the positions after it
/// count as `skipLength` characters.
inline QStringList formatsOf(const QTextDocument *doc, int skipBlock = -1, int skipLength = 0)
{
    QStringList out;
    const QFont base = doc->defaultFont();
    int shift = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.blockNumber() == skipBlock) {
            shift = skipLength - (b.length() - 1);
            continue;
        }
        const ParaFormat p = docformat::paraFormat(b.blockFormat(), b.textList() != nullptr);
        out << QStringLiteral("paragraph %1: align %2 first %3 left %4 right %5 numbering %6")
                   .arg(b.blockNumber())
                   .arg(p.alignment)
                   .arg(p.firstIndent)
                   .arg(p.leftIndent)
                   .arg(p.rightIndent)
                   .arg(p.numbering);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // The look a link is shown with is not the text's own format: a
            // file keeps only what the text has apart from it.
            const CharFormat cf = docformat::charFormat(docformat::withoutLinkLook(f.charFormat()), base);
            // A picture is a character without a text format of its own.
            const QString desc = f.charFormat().isImageFormat() ? QStringLiteral("picture") : QStringLiteral("%1 %2tw %3 style %4")
                                     .arg(cf.name)
                                     .arg(cf.sizeTwips)
                                     .arg(cf.autoColor ? QStringLiteral("auto") : cf.color.name())
                                     .arg(cf.style);
            const QString t = f.text();
            for (int i = 0; i < t.size(); ++i)
                out << QStringLiteral("  %1 %2: ").arg(f.position() + shift + i).arg(visible(QString(t[i]))) + desc;
        }
    }
    return out;
}

/// The first entry where two lists differ, for messages.
inline QString firstDifference(const QStringList &a, const QStringList &b)
{
    for (int i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = i < a.size() ? a[i] : QStringLiteral("(nothing)");
        const QString y = i < b.size() ? b[i] : QStringLiteral("(nothing)");
        if (x != y)
            return QStringLiteral("%1 became %2").arg(x, y);
    }
    return {};
}

// ---------------------------------------------------------------- the steps

/// Which kinds of input a sequence takes besides typing, pasting, formats,
/// undo, replace-all and RTF files.
struct Mix
{
    /// Text committed by an input method, and keys whose text is a line
    /// separator or an object marker (as input methods and keyboard layouts
    /// can send them).
    bool inputMethod = false;
    /// Plain-text files holding any character, and RTF files with pictures
    /// opened and then made plain text (as a document window does with a
    /// file whose name does not end in .rtf).
    bool textFiles = false;
};

inline void sendKey(RichEdit &view, int key, Qt::KeyboardModifiers mods, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(&view, &release);
}

/// Keys pressed in the view: characters, Enter and Shift+Enter, deleting,
/// and moving the caret with and without Shift.
inline QString typeKeys(RichEdit &view, Choices &ch, const Mix &mix)
{
    struct Key
    {
        int key;
        Qt::KeyboardModifiers mods;
        const char *name;
    };
    static const Key keys[] = {
        {Qt::Key_Return, Qt::NoModifier, "Enter"},
        {Qt::Key_Return, Qt::ShiftModifier, "Shift+Enter"},
        {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
        {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
        {Qt::Key_Delete, Qt::NoModifier, "Delete"},
        {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace"},
        {Qt::Key_Left, Qt::NoModifier, "Left"},
        {Qt::Key_Right, Qt::NoModifier, "Right"},
        {Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"},
        {Qt::Key_Right, Qt::ShiftModifier, "Shift+Right"},
        {Qt::Key_Up, Qt::ShiftModifier, "Shift+Up"},
        {Qt::Key_Down, Qt::ShiftModifier, "Shift+Down"},
        {Qt::Key_Up, Qt::NoModifier, "Up"},
        {Qt::Key_Down, Qt::NoModifier, "Down"},
        {Qt::Key_Home, Qt::ShiftModifier, "Shift+Home"},
        {Qt::Key_End, Qt::NoModifier, "End"},
        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Right"},
        {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
        {Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y"},
        {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
        {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
    };
    QStringList names;
    const int n = ch.between(1, 8);
    for (int i = 0; i < n; ++i) {
        if (mix.inputMethod && ch.chance(3)) {
            static const char16_t *const odd[] = {u"\u2028", u"\uFFFC", u"\u2029"};
            const QString c = QString::fromUtf16(ch.pick(odd));
            sendKey(view, 0, Qt::NoModifier, c);
            names << visible(c);
        } else if (ch.chance(55)) {
            const QString c = randomChar(ch);
            const int key = c == QLatin1String("\t") ? int(Qt::Key_Tab) : c.size() == 1 && c[0].isLetter() ? int(c[0].toUpper().unicode()) : 0;
            sendKey(view, key, Qt::NoModifier, c);
            names << visible(c);
        } else {
            const Key &k = ch.pick(keys);
            const QString text = k.key == Qt::Key_Return || k.key == Qt::Key_Enter ? QStringLiteral("\r") : QString();
            sendKey(view, k.key, k.mods, text);
            names << QString::fromLatin1(k.name);
        }
    }
    return QStringLiteral("keys ") + names.join(QLatin1Char(' '));
}

/// RTF as another program writes it: paragraphs, line breaks, character
/// and paragraph formats, bullets, a table, a picture, characters beyond the
/// code page, a field, a header, a comment, an object and a footnote.
inline QByteArray randomRtf(Choices &ch, bool pictures = true)
{
    static const char *const parts[] = {
        "ab ", "Ab ", "b", " a", "\\par ", "\\par ", "\\line ", "\\tab ", "{\\b bo}", "{\\i it}", "\\ul ", "\\ulnone ",
        "\\strike ", "\\fs36 ", "\\fs16 ", "\\f1 ", "\\f0 ", "\\cf1 ", "\\cf0 ", "\\qc ", "\\qr ", "\\qj ", "\\li400 ",
        "\\fi-200 ", "\\ri300 ", "\\pard ", "\\plain ", "\\u937?", "\\'e4", "\\'80", "\\u-10179?\\u-8704?",
        "{\\pntext\\f2\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'b7}}\\fi-200\\li400 ",
        "{\\pict\\pngblip 89504e47}", "\\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row ", "\\page ",
        "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt ab}}", "\\~", "\\_", "\\-", "{\\header hd\\par}",
        "{\\*\\annotation an}", "{\\object\\objemb{\\*\\objdata 0102}{\\result rs}}", "b{\\footnote\\pard fn}",
    };
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}{\\f2\\fcharset2 Symbol;}}"
                     "{\\colortbl;\\red255\\green0\\blue0;}";
    const int n = ch.between(1, 10);
    for (int i = 0; i < n; ++i) {
        const char *part = ch.pick(parts);
        // Pictures, and the parts kept as one character as they are.
        const bool picture = QByteArrayView(part).startsWith("{\\pict") || QByteArrayView(part).startsWith("{\\header")
                             || QByteArrayView(part).startsWith("{\\*\\annotation") || QByteArrayView(part).startsWith("{\\object");
        if (pictures || !picture)
            rtf += part;
    }
    rtf += "}";
    return rtf;
}

/// HTML as a browser puts it on the clipboard.
inline QByteArray randomHtml(Choices &ch)
{
    static const char *const parts[] = {
        "ab", "A b", "<br>", "<p>pa</p>", "<p align=center style=\"margin-left:20px\">ce</p>", "<b>bo</b>",
        "<i>it</i>", "<u>u</u>", "<s>s</s>", "<span style=\"font-size:20pt; color:#0000ff\">gr</span>",
        "<font face=\"Courier New\">co</font>", "<ul><li>l1</li><li>l2</li></ul>", "<ol><li>n1</li></ol>",
        "<ul><li>o<ul><li>i</li></ul></li></ul>", "<table><tr><td>t1</td><td>t2</td></tr></table>",
        "<img src=\"x.png\">", "&auml;&#937;&#128512;", "<pre>x\ny</pre>", "<h1>h</h1>", "<hr>", "\u00a0",
        "<div style=\"text-indent:30px\">di</div>",
    };
    QByteArray html = "<html><body>";
    const int n = ch.between(1, 6);
    for (int i = 0; i < n; ++i)
        html += ch.pick(parts);
    html += "</body></html>";
    return html;
}

inline CharFormat randomCharFormat(Choices &ch, int &fields, QString &what)
{
    static const char *const names[] = {"Arial", "Courier New", "Times New Roman", "DejaVu Sans"};
    static const int sizes[] = {8, 11, 12, 20, 72};
    CharFormat f;
    f.name = QString::fromLatin1(ch.pick(names));
    f.setSize(ch.pick(sizes));
    f.autoColor = ch.chance(40);
    if (!f.autoColor)
        f.color = ch.chance(50) ? QColor(Qt::red) : QColor(0x20, 0x40, 0xff);
    f.style = ch.below(16);
    fields = ch.between(1, 15);
    what = QStringLiteral("char format fields %1: %2 %3pt %4 style %5")
               .arg(fields)
               .arg(f.name)
               .arg(f.size())
               .arg(f.autoColor ? QStringLiteral("auto") : f.color.name())
               .arg(f.style);
    return f;
}

inline ParaFormat randomParaFormat(Choices &ch, int &fields, QString &what)
{
    static const int first[] = {-20, 0, 0, 10, 36, 100};
    static const int left[] = {-10, 0, 0, 10, 20};
    static const int right[] = {0, 0, 5, 40};
    ParaFormat p;
    p.alignment = ch.below(4);
    p.firstIndent = ch.pick(first);
    p.leftIndent = ch.pick(left);
    p.rightIndent = ch.pick(right);
    p.numbering = ch.below(2);
    fields = ch.between(1, 31);
    what = QStringLiteral("paragraph format fields %1: align %2 first %3 left %4 right %5 numbering %6")
               .arg(fields)
               .arg(p.alignment)
               .arg(p.firstIndent)
               .arg(p.leftIndent)
               .arg(p.rightIndent)
               .arg(p.numbering);
    return p;
}

/// A random selection of the view, which may start or end inside a CR LF.
inline QString selectRandom(RichEdit &view, Choices &ch)
{
    const QString text = view.GetText();
    const int start = randomPosition(ch, text);
    int length = randomPosition(ch, text) - start;
    if (ch.chance(5))
        length = -1; // to the end
    view.SetSelection(start, length);
    return QStringLiteral("SetSelection(%1, %2)").arg(start).arg(length);
}

/// What a step did, and what went wrong in it (empty when nothing did).
struct StepResult
{
    QString what;
    QString error;
};

/// One random step on the view.
inline StepResult randomStep(RichEdit &view, Choices &ch, const QString &scratchDir, const Mix &mix)
{
    int kind = ch.below(100);
    if (!mix.inputMethod && kind >= 24 && kind < 27)
        kind = 18; // plain text inserted instead
    StepResult r;
    // Some steps are undone at once: a step that is one undo step (or none,
    // when it changes nothing) must leave the text and formats as before.
    const bool undoAfter = ch.chance(20);
    bool oneUndoStep = false;
    bool dropsHistory = false;
    QString textBefore;
    QStringList formatsBefore;
    const bool historyBefore = view.document()->isUndoAvailable();
    if (undoAfter) {
        textBefore = view.GetText();
        formatsBefore = formatsOf(view.document());
    }
    try {
        if (kind < 18) {
            r.what = typeKeys(view, ch, mix);
        } else if (kind < 24) {
            const QString t = randomText(ch, 8);
            view.InsertPlainText(t);
            r.what = QStringLiteral("InsertPlainText(%1)").arg(visible(t));
            oneUndoStep = true;
        } else if (kind < 27) {
            const QString t = randomText(ch, 6);
            QInputMethodEvent e;
            e.setCommitString(t);
            QApplication::sendEvent(&view, &e);
            r.what = QStringLiteral("input method commits %1").arg(visible(t));
        } else if (kind < 30) {
            const QString t = randomText(ch, 6);
            view.ReplaceSelection(t);
            r.what = QStringLiteral("ReplaceSelection(%1)").arg(visible(t));
            dropsHistory = true;
        } else if (kind < 38) {
            r.what = selectRandom(view, ch);
        } else if (kind < 46) {
            r.what = selectRandom(view, ch);
            // Deleting a selection is one undo step; a single character
            // deleted joins the deletions before it, as typing does.
            oneUndoStep = view.textCursor().hasSelection();
            switch (ch.below(4)) {
            case 0: sendKey(view, Qt::Key_Delete, Qt::NoModifier); r.what += QStringLiteral(", Delete"); break;
            case 1: sendKey(view, Qt::Key_Backspace, Qt::NoModifier); r.what += QStringLiteral(", Backspace"); break;
            case 2: view.ClearSelection(); r.what += QStringLiteral(", ClearSelection"); break;
            default: view.CutToClipboard(); r.what += QStringLiteral(", CutToClipboard"); break;
            }
        } else if (kind < 52) {
            auto *mime = new QMimeData;
            if (ch.chance(55)) {
                const QByteArray rtf = randomRtf(ch);
                mime->setData(QStringLiteral("text/rtf"), rtf);
                mime->setText(QStringLiteral("plain"));
                r.what = QStringLiteral("paste RTF %1").arg(QString::fromLatin1(rtf));
            } else {
                const QByteArray html = randomHtml(ch);
                mime->setHtml(QString::fromUtf8(html));
                r.what = QStringLiteral("paste HTML %1").arg(QString::fromUtf8(html));
            }
            QApplication::clipboard()->setMimeData(mime);
            view.PasteFromClipboard();
            oneUndoStep = true;
        } else if (kind < 56) {
            const QString t = randomText(ch, 8);
            QApplication::clipboard()->setText(t);
            view.PasteFromClipboard();
            r.what = QStringLiteral("paste text %1").arg(visible(t));
            oneUndoStep = true;
        } else if (kind < 60) {
            r.what = selectRandom(view, ch);
            view.CopyToClipboard();
            r.what += QStringLiteral(", CopyToClipboard, ") + selectRandom(view, ch) + QStringLiteral(", paste");
            view.PasteFromClipboard();
            oneUndoStep = true;
        } else if (kind < 68) {
            if (ch.chance(50))
                r.what = selectRandom(view, ch) + QStringLiteral(", ");
            int fields = 0;
            QString what;
            const CharFormat f = randomCharFormat(ch, fields, what);
            view.SetSelectionFormat(f, fields);
            r.what += QStringLiteral("SetSelectionFormat ") + what;
            oneUndoStep = true;
        } else if (kind < 76) {
            if (ch.chance(50))
                r.what = selectRandom(view, ch) + QStringLiteral(", ");
            int fields = 0;
            QString what;
            const ParaFormat p = randomParaFormat(ch, fields, what);
            view.SetParagraphFormat(p, fields);
            r.what += QStringLiteral("SetParagraphFormat ") + what;
            oneUndoStep = true;
        } else if (kind < 84) {
            // Undo, or undo and redo, which must give the text back.
            const QString before = view.GetText();
            const bool undoable = view.document()->isUndoAvailable();
            view.Undo();
            r.what = QStringLiteral("Undo");
            if (undoable && ch.chance(40)) {
                const QString undone = view.GetText();
                view.redo();
                r.what += QStringLiteral(", redo");
                if (view.GetText() != before)
                    r.error = QStringLiteral("redo after undo gives %1 (%2 before the undo, %3 after it)")
                                  .arg(visible(view.GetText()), visible(before), visible(undone));
            }
        } else if (kind < 86) {
            view.redo();
            r.what = QStringLiteral("redo");
        } else if (kind < 94) {
            // Replace-all of a piece of the text (perhaps across a break) or
            // of a few random characters.
            QString find;
            const QString text = view.GetText();
            if (!text.isEmpty() && ch.chance(70)) {
                const int from = randomPosition(ch, text);
                int to = std::min<int>(int(text.size()), from + ch.between(1, 3));
                if (insideSurrogatePair(text, to))
                    ++to;
                find = text.mid(from, to - from);
            } else {
                for (int i = ch.between(1, 2); i > 0; --i)
                    find += randomChar(ch);
            }
            const QString replace = randomText(ch, 4);
            TFindOptions options;
            if (ch.chance(30))
                options |= frMatchCase;
            if (ch.chance(30))
                options |= frWholeWord;
            if (ch.chance(50))
                r.what = selectRandom(view, ch) + QStringLiteral(", ");
            const int n = ReplaceAllInEdit(view, find, replace, options);
            r.what += QStringLiteral("ReplaceAllInEdit(%1, %2, options %3) = %4")
                          .arg(visible(find), visible(replace))
                          .arg(int(options))
                          .arg(n);
            oneUndoStep = true; // all replacements together
        } else if (kind < 96) {
            const QString t = randomText(ch, 5);
            r.what = QStringLiteral("AppendLine(%1)").arg(visible(t));
            view.AppendLine(t);
            dropsHistory = true;
        } else if (kind < 98) {
            view.SelectAll();
            r.what = QStringLiteral("SelectAll");
        } else {
            // Saved and opened again in the same control.
            const QString path = QDir(scratchDir).filePath(QStringLiteral("reopen.dat"));
            view.SaveFile(path);
            view.LoadFile(path);
            r.what = QStringLiteral("SaveFile, LoadFile");
        }
    } catch (const Failure &e) {
        r.error = QStringLiteral("Failure \"%1\"").arg(e.message());
    }
    if (r.error.isEmpty() && dropsHistory && view.document()->isUndoAvailable())
        r.error = QStringLiteral("undo history kept by a change that drops it");
    if (r.error.isEmpty() && undoAfter && oneUndoStep) {
        const QString textAfter = view.GetText();
        if (textAfter != textBefore || formatsOf(view.document()) != formatsBefore) {
            view.Undo();
            r.what += QStringLiteral(", Undo");
            if (view.GetText() != textBefore)
                r.error = QStringLiteral("one Undo gives %1, before the step %2 (after it %3)")
                              .arg(visible(view.GetText()), visible(textBefore), visible(textAfter));
            else if (const QString d = firstDifference(formatsBefore, formatsOf(view.document())); !d.isEmpty())
                r.error = QStringLiteral("one Undo leaves a format changed: before the step %1").arg(d);
            else if (view.document()->isUndoAvailable() != historyBefore)
                r.error = historyBefore ? QStringLiteral("the undo history before the step is gone")
                                        : QStringLiteral("more than the step to undo");
        }
    }
    return r;
}

/// A new document in the view: empty, typed-in paragraphs, or a file
/// opened (RTF, or with Mix::textFiles a plain-text file holding any
/// character); plain text or RTF.
inline QString startDocument(RichEdit &view, Choices &ch, const QString &scratchDir, const Mix &mix)
{
    QString what;
    // A plain-text document reads a file as text; one read as RTF and then
    // made plain text keeps what it read.
    const int plain = ch.below(8); // 0: plain from the start, 1: made plain after
    if (plain == 0) {
        view.SetPlainText(true);
        what = QStringLiteral("plain text, ");
    }
    const QString path = QDir(scratchDir).filePath(QStringLiteral("start.dat"));
    auto writeFile = [&](const QByteArray &bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    };
    switch (ch.below(mix.textFiles ? 4 : 3)) {
    case 0:
        what += QStringLiteral("empty");
        break;
    case 1: {
        QString text;
        for (int i = ch.below(4); i >= 0; --i) {
            for (int j = ch.below(6); j > 0; --j)
                text += randomChar(ch);
            if (i > 0)
                text += QLatin1Char('\n');
        }
        view.setPlainText(text);
        what += QStringLiteral("setPlainText(%1)").arg(visible(text));
        break;
    }
    case 2: {
        const QByteArray rtf = randomRtf(ch, plain != 1 || mix.textFiles);
        writeFile(rtf);
        view.LoadFile(path);
        what += QStringLiteral("LoadFile %1").arg(QString::fromLatin1(rtf));
        break;
    }
    default: {
        const QString text = randomText(ch, 12);
        QByteArray bytes;
        switch (ch.below(3)) {
        case 0: bytes = text.toUtf8(); break;
        case 1: bytes = "\xEF\xBB\xBF" + text.toUtf8(); break;
        default: bytes = text.toLatin1(); break;
        }
        writeFile(bytes);
        view.LoadFile(path);
        // Read as plain text: whatever characters the file held stay.
        view.setProperty("heldFileCharacters", true);
        what += QStringLiteral("LoadFile of text %1").arg(QString::fromLatin1(bytes.toHex(' ')));
        break;
    }
    }
    if (plain == 1) {
        view.SetPlainText(true);
        what += QStringLiteral(", then plain text");
    }
    return what;
}

// ---------------------------------------------------------------- the checks

/// (a) and (b): the text and positions of model and view agree.
/// Whether a selection from `a` to `b` (document positions) leaves a table
/// cell or the text around the tables.
inline bool acrossCells(const QTextDocument *doc, int a, int b)
{
    auto place = [doc](int pos) {
        const auto *table = qobject_cast<QTextTable *>(doc->frameAt(pos));
        const QTextTableCell cell = table ? table->cellAt(pos) : QTextTableCell();
        return cell.isValid() ? std::tuple(table, cell.row(), cell.column()) : std::tuple(table, -1, -1);
    };
    return place(a) != place(b);
}

inline QString checkTextAndPositions(RichEdit &view, Choices &ch)
{
    TextDocument *model = view.model();
    const QTextDocument *doc = view.document();
    if (model->textDocument() != doc)
        return QStringLiteral("the view shows another document than its model's");

    const QString text = model->text();
    const QString ref = joinedBlocks(doc);
    if (text != ref)
        return QStringLiteral("text() %1, paragraphs %2").arg(visible(text), visible(ref));
    if (model->length() != text.size())
        return QStringLiteral("length() %1, text has %2").arg(model->length()).arg(text.size());
    if (view.GetText() != text || view.TextLength() != model->length())
        return QStringLiteral("GetText %1 / TextLength %2 differ from the model's").arg(visible(view.GetText())).arg(view.TextLength());
    if (model->cachedText() != text)
        return QStringLiteral("cachedText() %1, text() %2").arg(visible(model->cachedText()), visible(text));

    const QString raw = doc->toRawText();
    for (int i = 0; i < raw.size(); ++i) {
        const char16_t u = raw[i].unicode();
        if (u == 0xFFFC) {
            // A picture is one character; the marker alone is none.
            QTextCursor at(view.document());
            at.setPosition(i + 1);
            if (at.charFormat().isImageFormat())
                continue;
        }
        // Tab, vertical tab and form feed are characters of the text (a
        // plain-text file keeps the latter two), and a line separator is
        // a line break within a paragraph; no other control character,
        // marker or byte order mark is any, unless a plain-text file held
        // it (its characters survive a save). Frame markers are a table's
        // (counted below).
        const bool fromFile = model->isPlainText() || view.property("heldFileCharacters").toBool();
        const bool control = u < 0x20 && u != u'\t' && u != 0x0B && u != 0x0C;
        if (!fromFile && (control || u == 0xFFFC || u == 0xFDEF || u == 0xFEFF))
            return QStringLiteral("the document holds U+%1: %2").arg(u, 4, 16, QLatin1Char('0')).arg(visible(raw));
    }
    // Tables only, and their markers: one start per cell, one end a table.
    qsizetype tables = 0, cells = 0;
    for (QTextFrame *frame : doc->rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            return QStringLiteral("the document holds a frame that is no table");
        ++tables;
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c)
                cells += table->cellAt(r, c).row() == r && table->cellAt(r, c).column() == c;
    }
    if (raw.count(QChar(0xFDD1)) != tables || raw.count(QChar(0xFDD0)) != cells)
        return QStringLiteral("frame markers other than the tables': %1").arg(visible(raw));


    // Every document position maps to ours and back.
    const QList<int> qtOf = qtOfOurs(text);
    if (qtOf.last() != doc->characterCount() - 1)
        return QStringLiteral("%1 document positions, the text has %2").arg(doc->characterCount() - 1).arg(qtOf.last());
    for (int ours = 0; ours < qtOf.size(); ++ours) {
        if (model->toQt(ours) != qtOf[ours])
            return QStringLiteral("toQt(%1) = %2, the text says %3").arg(ours).arg(model->toQt(ours)).arg(qtOf[ours]);
        if (!insideCrLf(text, ours) && model->toOurs(qtOf[ours]) != ours)
            return QStringLiteral("toOurs(%1) = %2, the text says %3").arg(qtOf[ours]).arg(model->toOurs(qtOf[ours])).arg(ours);
    }

    // The view's selection is the cursor's.
    const QTextCursor saved = view.textCursor();
    auto ours = [&](int qt) { return int(qtOf.indexOf(qt)); };
    const auto [savedStart, savedEnd] = TextDocument::selectionRange(saved);
    const int start = ours(savedStart);
    const int end = ours(savedEnd);
    if (view.SelectionStart() != start || view.SelectionLength() != end - start)
        return QStringLiteral("selection %1+%2, the cursor's %3..%4 is %5+%6")
            .arg(view.SelectionStart())
            .arg(view.SelectionLength())
            .arg(saved.selectionStart())
            .arg(saved.selectionEnd())
            .arg(start)
            .arg(end - start);
    if (view.SelectedText() != text.mid(start, end - start))
        return QStringLiteral("SelectedText %1, the text there %2").arg(visible(view.SelectedText()), visible(text.mid(start, end - start)));

    // SetSelection selects what it is given; from inside a CR LF, from the
    // paragraph's end.
    QString error;
    const int tries = text.size() < 40 ? 6 : 3;
    for (int i = 0; i < tries && error.isEmpty(); ++i) {
        const int s = randomPosition(ch, text);
        const int e = randomPosition(ch, text);
        const int from = std::min(s, e);
        const int to = std::max(s, e);
        view.SetSelection(from, to - from);
        const int wantStart = insideCrLf(text, from) ? from - 1 : from;
        const int wantEnd = insideCrLf(text, to) ? to - 1 : to;
        const QTextCursor c = view.textCursor();
        if (acrossCells(doc, qtOf[from], qtOf[to])) {
            // Across a table's cells the selection takes whole cells: it is
            // what the cursor selects, from the first of them to the last.
            const auto [qtStart, qtEnd] = TextDocument::selectionRange(c);
            const int gotStart = ours(qtStart);
            const int gotEnd = ours(qtEnd);
            if (view.SelectionStart() != gotStart || view.SelectionLength() != gotEnd - gotStart
                || view.SelectedText() != text.mid(gotStart, gotEnd - gotStart))
                error = QStringLiteral("SetSelection(%1, %2) across cells gives %3+%4 %5, the cursor's %6+%7 %8")
                            .arg(from)
                            .arg(to - from)
                            .arg(view.SelectionStart())
                            .arg(view.SelectionLength())
                            .arg(visible(view.SelectedText()))
                            .arg(gotStart)
                            .arg(gotEnd - gotStart)
                            .arg(visible(text.mid(gotStart, gotEnd - gotStart)));
            continue;
        }
        if (view.SelectionStart() != wantStart || view.SelectionLength() != wantEnd - wantStart
            || c.anchor() != qtOf[from] || c.position() != qtOf[to])
            error = QStringLiteral("SetSelection(%1, %2) gives %3+%4 (cursor %5..%6), expected %7+%8 (cursor %9..%10)")
                        .arg(from)
                        .arg(to - from)
                        .arg(view.SelectionStart())
                        .arg(view.SelectionLength())
                        .arg(c.anchor())
                        .arg(c.position())
                        .arg(wantStart)
                        .arg(wantEnd - wantStart)
                        .arg(qtOf[from])
                        .arg(qtOf[to]);
        else if (view.SelectedText() != text.mid(wantStart, wantEnd - wantStart))
            error = QStringLiteral("SetSelection(%1, %2) selects %3").arg(from).arg(to - from).arg(visible(view.SelectedText()));
    }
    view.setTextCursor(saved);
    return error;
}

inline bool onlyUnderscores(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('_'); });
}

/// The text a document of `text` has after serialize() and a new read, as
/// the file formats define it. `line`: a paragraph that comes back as the
/// line before the notes.
inline QString textAfterReload(const QTextDocument *doc, bool plain, TextEncoding used, const QByteArray &bytes, int line = -1)
{
    // Our text, for plain text without pictures: a picture is one character
    // of an RTF document, and plain text has none.
    QString expected;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin())
            expected += QLatin1String("\r\n");
        if (b.blockNumber() == line) {
            // The program's line; text typed into it stays before it.
            if (!onlyUnderscores(b.text()))
                expected += b.text() + QLatin1String("\r\n");
            expected += QLatin1String("__________");
            continue;
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const bool image = it.fragment().charFormat().isImageFormat();
            if (plain && image)
                continue;
            QString text = it.fragment().text();
            if (!plain && !image) {
                // Characters only a plain-text file brings, which RTF does not
                // carry: an object marker, a byte order mark, a noncharacter.
                text.remove(QChar(0xFFFC));
                text.remove(QChar(0xFEFF));
                text.remove(QChar(0xFDEF));
            }
            expected += text;
        }
    }
    // A line separator is written as a line break, read as a paragraph break.
    expected.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    if (!plain)
        return expected;
    if (used == TextEncoding::Windows1252) {
        // A file that is valid UTF-8 with bytes beyond ASCII reads as UTF-8.
        bool nonAscii = false;
        for (const char b : bytes)
            nonAscii = nonAscii || (uchar(b) >= 0x80);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = utf8.decode(bytes);
        if (nonAscii && !utf8.hasError())
            expected = decoded;
    }
    return expected;
}

/// The line before the notes: the last paragraph marked as that line; -1
/// when there is none.
inline int noteLine(const QTextDocument *doc)
{
    int line = -1;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().hasProperty(docformat::kNoteSeparator))
            line = b.blockNumber();
    return line;
}

/// The paragraph that comes back as the line before the notes: when notes
/// went into the file, that line is the program's own again, ten underscores
/// in the program's format, however many of them are left or how they were
/// formatted (other text typed into it comes back as a paragraph before it).
/// -1 when the file holds no notes.
inline int lineAsSaved(const QTextDocument *doc, const QByteArray &bytes)
{
    return bytes.contains("{\\footnote") ? noteLine(doc) : -1;
}

/// Whether the text read back is the text expected. Notes' marks are
/// automatic numbers: when notes went into the file (`line` >= 0), a mark's
/// number may change on reading, when a mark before it has lost its note.
inline bool sameText(const QString &read, const QString &expected, int line, bool tablesAsText = false)
{
    if (read == expected)
        return true;
    if (tablesAsText) {
        // A plain-text file holds a table as lines of cells apart by tabs
        // (tst_textdocument checks how): the words come back in order.
        static const QRegularExpression space(QStringLiteral("\\s+"));
        return read.simplified().replace(space, QStringLiteral(" ")) == QString(expected).simplified().replace(space, QStringLiteral(" "));
    }
    if (line < 0)
        return false;
    static const QRegularExpression mark(QStringLiteral("\\[[0-9]+\\]"));
    QString a = read, b = expected;
    a.replace(mark, QStringLiteral("[n]"));
    b.replace(mark, QStringLiteral("[n]"));
    return a == b;
}

/// (c): serialized and read back into a fresh model, the same text, and for
/// RTF the same formats.
inline QString checkReload(RichEdit &view)
{
    TextDocument *model = view.model();
    const QString text = model->text();
    const bool plain = model->isPlainText();
    const QByteArray bytes = model->serialize();
    TextDocument other;
    other.setPlainText(plain);
    other.adopt(other.parse(bytes, view.document()->defaultFont()));
    const int line = lineAsSaved(view.document(), bytes);
    const QString expected = textAfterReload(view.document(), plain, model->encoding(), bytes, line);
    if (!sameText(other.text(), expected, line, plain && !view.document()->rootFrame()->childFrames().isEmpty()))
        return QStringLiteral("read back %1, expected %2 (serialized: %3)")
            .arg(visible(other.text()), visible(expected), QString::fromLatin1(bytes.left(3000)));
    // Characters the file does not carry, marks numbered anew, or text typed
    // into the line before the notes: formats are not compared.
    if (plain || text != textAfterReload(view.document(), plain, model->encoding(), bytes) || other.text() != expected
        || (line >= 0 && !onlyUnderscores(view.document()->findBlockByNumber(line).text())))
        return {};
    const QString diff = firstDifference(formatsOf(view.document(), line, 10),
                                         formatsOf(other.textDocument(), noteLine(other.textDocument()), 10));
    if (!diff.isEmpty())
        return QStringLiteral("format changed on saving: %1 (serialized: %2)").arg(diff, QString::fromLatin1(bytes.left(3000)));
    return {};
}

/// (c) through files: SaveFile, then LoadFile into a second control.
inline QString checkFileReload(RichEdit &view, const QString &scratchDir)
{
    const QString path = QDir(scratchDir).filePath(view.PlainText() ? QStringLiteral("check.txt") : QStringLiteral("check.rtf"));
    try {
        const QString text = view.GetText();
        view.SaveFile(path);
        QFile f(path);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        RichEdit second;
        second.SetPlainText(view.PlainText());
        second.LoadFile(path);
        const QString expected = textAfterReload(view.document(), view.PlainText(), view.plainTextEncoding(), bytes,
                                                 lineAsSaved(view.document(), bytes));
        if (!sameText(second.GetText(), expected, lineAsSaved(view.document(), bytes),
                      view.PlainText() && !view.document()->rootFrame()->childFrames().isEmpty()))
            return QStringLiteral("LoadFile reads %1, expected %2").arg(visible(second.GetText()), visible(expected));
        if (second.TextLength() != second.GetText().size())
            return QStringLiteral("TextLength %1 after LoadFile, its text has %2").arg(second.TextLength()).arg(second.GetText().size());
    } catch (const Failure &e) {
        return QStringLiteral("Failure \"%1\" saving or loading %2").arg(e.message(), path);
    }
    return {};
}

/// All checks after a step; empty when model and view agree.
inline QString checkAgreement(RichEdit &view, Choices &ch, const QString &scratchDir, bool withFiles)
{
    QString error = checkTextAndPositions(view, ch);
    if (error.isEmpty())
        error = checkReload(view);
    if (error.isEmpty() && withFiles)
        error = checkFileReload(view, scratchDir);
    return error;
}

/// Runs one sequence: a new document and `steps` random steps (fewer when
/// the choices are used up), checking after each, and through files after
/// every `fileEvery`th. Returns the failure with every step so far, or
/// nothing.
inline QString runSequence(Choices &ch, const QString &scratchDir, int steps, int fileEvery, const Mix &mix)
{
    RichEdit view;
    view.resize(360, 240);
    view.show();
    QStringList log;
    log << QStringLiteral("start: ") + startDocument(view, ch, scratchDir, mix);
    // The checks' own random positions come from a generator of their own,
    // so that the steps alone decide what the choices make of the input.
    SeededChoices checks{quint32(steps)};
    QString error = checkAgreement(view, checks, scratchDir, false);
    for (int i = 1; error.isEmpty() && i <= steps && !ch.done(); ++i) {
        const StepResult r = randomStep(view, ch, scratchDir, mix);
        log << QStringLiteral("step %1: ").arg(i) + r.what;
        error = r.error;
        if (error.isEmpty())
            error = checkAgreement(view, checks, scratchDir, fileEvery > 0 && i % fileEvery == 0);
        if (!error.isEmpty())
            error = QStringLiteral("step %1: %2").arg(i).arg(error);
    }
    if (error.isEmpty())
        return {};
    return error + QStringLiteral("\n  ") + log.join(QStringLiteral("\n  "));
}

} // namespace modelview
