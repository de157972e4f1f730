#include "model/rtf/rtfwriter.h"

#include "system/codepages.h"
#include "model/docformat.h"
#include "model/rtf/rtftablerefs.h"

#include <QBuffer>
#include <QColor>
#include <QDeadlineTimer>
#include <QHash>
#include <QScopedValueRollback>
#include <QSet>
#include <QImageReader>
#include <QTextImageFormat>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>
#include <optional>
#include <unordered_map>
#include <vector>

namespace rtf {
namespace {

// Lines are broken at a space once they reach kSoftLineLength bytes, and
// between any two pieces of text once they reach kHardLineLength, so that the
// files stay readable in a text editor. RTF readers ignore CR and LF.
constexpr qsizetype kSoftLineLength = 200;
constexpr qsizetype kHardLineLength = 250;

constexpr char kHex[] = "0123456789abcdef";

/// Character properties as RTF sees them: indices into the font and colour
/// tables, the size in half points and the style bits of CharFormat.
struct RunState
{
    int font = -1;
    int halfPoints = -1;
    int color = 0; ///< 0: automatic
    int style = 0;
    int codePage = 1252; ///< the font's: how its text is written
    int lang = 0;        ///< \lang, 0: none given
    int langfe = 0;      ///< \langfe, 0: none given
    bool noproof = false;
};

/// An entry of the font table: a face in one character set.
struct FontEntry
{
    QString name;
    int charset = 0;
    bool operator==(const FontEntry &) const = default;
};

size_t qHash(const FontEntry &f, size_t seed = 0) { return qHashMulti(seed, f.name, f.charset); }

/// The code page text in a font of this character set is written in.
int codePageOf(const FontEntry &f)
{
    if (f.charset == 0)
        return 1252;
    const int cp = codepages::codePageForCharset(f.charset);
    if (cp == codepages::kSymbolCodePage && f.name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
        return codepages::kSymbolFontCodePage;
    return cp > 0 && codepages::isSupported(cp) ? cp : 1252;
}

/// The RTF font family of a face name: the class a reader falls back to
/// when it does not have the font.
const char *fontFamily(const QString &name)
{
    const QString n = name.toLower();
    auto has = [&n](const char *part) { return n.contains(QLatin1String(part)); };
    if (has("mono") || has("courier") || has("consolas") || has("console") || has("fixed")
            || has("terminal") || has("typewriter"))
        return "\\fmodern";
    if (has("comic") || has("script") || has("brush") || has("hand"))
        return "\\fscript";
    if (has("sans") || has("arial") || has("helvetica") || has("tahoma") || has("verdana")
            || has("segoe") || has("calibri") || has("trebuchet") || has("arimo") || has("gothic")
            || has("ubuntu") || has("cantarell") || has("roboto"))
        return "\\fswiss";
    if (has("times") || has("serif") || has("roman") || has("georgia") || has("garamond")
            || has("palatino") || has("antiqua") || has("cambria") || has("tinos")
            || has("schoolbook") || has("bookman"))
        return "\\froman";
    return "\\fnil";
}

/// A character outside Windows-1252: \uN with N a signed 16-bit number,
/// then '?' for readers without Unicode. The '?' is written as \'3f: some
/// readers take a plain '?' right after the number as part of the control
/// word and then skip the next real character instead.
void appendUnicode(QByteArray &out, char16_t u)
{
    out.append("\\u").append(QByteArray::number(int(qint16(u)))).append("\\'3f");
}

class Writer
{
public:
    Writer(const QTextDocument &doc, const Progress &progress)
        : m_doc(doc), m_progress(progress), m_base(doc.defaultFont()), m_formats(doc.allFormats()),
          m_text(doc.toRawText())
    {
        m_formatCache.resize(size_t(m_formats.size()));
        // \deff0: the document's default font is the first entry.
        fontIndex({docformat::charFormat(QTextCharFormat(), m_base).name, 0});
    }

    QByteArray run()
    {
        while (!step(nullptr)) {
        }
        return take();
    }

    /// Writes on until `deadline` has passed (checked between paragraphs and
    /// tables; never when it is null); true when the text is complete.
    bool step(const QDeadlineTimer *deadline)
    {
        const auto expired = [deadline] { return deadline && deadline->hasExpired(); };
        // Paragraphs between two looks at the clock, and between two reports
        // of progress.
        constexpr int kLookEvery = 64;
        constexpr int kReportEvery = 1024;
        while (m_phase != Phase::Done) {
            switch (m_phase) {
            case Phase::Bullets:
                for (QTextBlock block = m_doc.begin(); block.isValid() && !m_nestedBullets; block = block.next())
                    m_nestedBullets = block.textList() && !docformat::isNumbered(block.textList()->format())
                                       && docformat::bulletLevel(block.textList()->format()) > 0;
                if (m_nestedBullets)
                    symbolFont(); // the list table names it
                m_phase = Phase::Lists;
                break;
            case Phase::Lists:
                collectNumberedLists();
                m_phase = Phase::Notes;
                break;
            case Phase::Notes:
                // Plain text needs about one byte per character; formatting adds a little.
                m_out.reserve(m_text.size() + m_text.size() / 2 + 1024);
                collectNotes();
                m_characters = m_doc.characterCount();
                m_block = m_doc.begin();
                m_phase = Phase::Paragraphs;
                break;
            case Phase::Paragraphs:
                // Every paragraph ends with \par, the last one too, as word
                // processors write it: readers take a \par before the closing
                // brace as the end of the last paragraph, not as the start of
                // an empty one.
                for (int looked = 0; m_block.isValid(); m_block = m_block.next()) {
                    if (++looked % kLookEvery == 0 && expired())
                        return false;
                    if (m_paragraphs++ % kReportEvery == 0)
                        report(m_progress, m_block.position(), m_characters);
                    if (auto *table = qobject_cast<QTextTable *>(m_doc.frameAt(m_block.position()));
                        table && !isWrittenAsNote(m_block)) {
                        writeTable(*outermost(table));
                        m_block = m_doc.findBlock(outermost(table)->lastPosition());
                        continue;
                    }
                    if (isWrittenAsNote(m_block) || (docformat::isTableGap(m_block) && !keepsTablesApart(m_block)))
                        continue;
                    writeBreak(m_block.blockFormat());
                    writeBlock(m_block);
                    controlWord("\\par");
                    newLine();
                }
                m_out.append("}\r\n");
                report(m_progress, m_characters, m_characters);
                m_phase = Phase::Done;
                return true;
            case Phase::Done:
                break;
            }
            if (expired())
                return false;
        }
        return true;
    }

    /// The complete text (after step() returned true).
    QByteArray take()
    {
        QByteArray result = header();
        result.reserve(result.size() + m_out.size());
        result.append(m_out);
        m_out.clear();
        return result;
    }

private:
    QByteArray header() const
    {
        QByteArray h;
        h.reserve(256 + 64 * (m_fonts.size() + m_colors.size()));
        h.append("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
        for (qsizetype i = 0; i < m_fonts.size(); ++i) {
            const FontEntry &font = m_fonts[i];
            h.append("{\\f").append(QByteArray::number(i));
            h.append(font.charset == 2 ? "\\fnil" : fontFamily(font.name));
            h.append("\\fcharset").append(QByteArray::number(font.charset)).append(' ');
            appendFontName(h, font.name, font.charset == 0);
            h.append(";}");
        }
        h.append("}\r\n");
        if (m_nestedBullets || !m_numbered.empty()) {
            // Nested bullets: the levels in a list table. Documents with one
            // level keep the older \pn bullets that every reader knows.
            const QByteArray sym = QByteArray::number(m_symbolFont);
            h.append("{\\*\\listtable");
            if (m_nestedBullets)
                h.append("{\\list\\listtemplateid1\\listhybrid");
            for (int level = 0; level < 9 && m_nestedBullets; ++level)
                h.append("{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1"
                         "{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f")
                    .append(sym)
                    .append("\\fi-360\\li")
                    .append(QByteArray::number(720 * (level + 1)))
                    .append('}');
            if (m_nestedBullets)
                h.append("\\listid1}");
            for (const NumberedList &list : m_numbered)
                appendNumberedList(h, list);
            h.append("}\r\n{\\*\\listoverridetable");
            if (m_nestedBullets)
                h.append("{\\listoverride\\listid1\\listoverridecount0\\ls1}");
            for (const NumberedList &list : m_numbered)
                h.append("{\\listoverride\\listid").append(QByteArray::number(list.ls))
                    .append("\\listoverridecount0\\ls").append(QByteArray::number(list.ls)).append('}');
            h.append("}\r\n");
        }
        h.append("{\\colortbl ;");
        for (const QRgb rgb : m_colors) {
            h.append("\\red").append(QByteArray::number(qRed(rgb)));
            h.append("\\green").append(QByteArray::number(qGreen(rgb)));
            h.append("\\blue").append(QByteArray::number(qBlue(rgb)));
            h.append(';');
        }
        h.append("}\r\n{\\*\\generator Velkor-Edit 2.0;}\\viewkind4\\uc1\r\n");
        return h;
    }

    /// Font names in the table: escaped like text; ';' would end the entry.
    /// Readers decode a name in its font's code page, so the names of fonts of
    /// other character sets keep to ASCII and Unicode escapes.
    static void appendFontName(QByteArray &out, const QString &name, bool ansi)
    {
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            if (u == ';' || u < 0x20)
                continue;
            if (u == '\\' || u == '{' || u == '}') {
                out.append('\\').append(char(u));
            } else if (u < 0x80) {
                out.append(char(u));
            } else if (const int b = ansi ? codepages::unicodeToCp1252(u) : -1; b >= 0) {
                out.append("\\'").append(kHex[b >> 4]).append(kHex[b & 15]);
            } else {
                appendUnicode(out, u);
            }
        }
    }

    int fontIndex(const FontEntry &font)
    {
        auto it = m_fontIndex.constFind(font);
        if (it != m_fontIndex.constEnd())
            return *it;
        if (m_looking)
            return 0;
        const int index = int(m_fonts.size());
        m_fonts.append(font);
        m_fontIndex.insert(font, index);
        return index;
    }

    int symbolFont()
    {
        if (m_symbolFont < 0)
            m_symbolFont = fontIndex({QStringLiteral("Symbol"), 2});
        return m_symbolFont;
    }

    int colorIndex(QRgb rgb)
    {
        rgb = qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
        auto it = m_colorIndex.constFind(rgb);
        if (it != m_colorIndex.constEnd())
            return *it;
        if (m_looking)
            return 0;
        m_colors.append(rgb);
        const int index = int(m_colors.size()); // entry 0 is "automatic"
        m_colorIndex.insert(rgb, index);
        return index;
    }

    RunState stateFor(const QTextCharFormat &qt)
    {
        // A link's look that was only added for showing it is not saved.
        const CharFormat f = docformat::charFormat(docformat::withoutLinkLook(qt), m_base);
        RunState s;
        const FontEntry font{f.name, docformat::fontCharset(qt)};
        s.font = fontIndex(font);
        s.codePage = codePageOf(font);
        s.halfPoints = docformat::rtfHalfPoints(f.sizeTwips);
        s.color = f.autoColor ? 0 : colorIndex(f.color.rgb());
        s.style = f.style;
        s.lang = qt.intProperty(docformat::kLanguage);
        s.langfe = qt.intProperty(docformat::kLanguageFe);
        s.noproof = qt.boolProperty(docformat::kNoProof);
        return s;
    }

    RunState stateForIndex(int formatIndex)
    {
        if (formatIndex >= 0 && size_t(formatIndex) < m_formatCache.size()) {
            std::optional<RunState> &cached = m_formatCache[size_t(formatIndex)];
            if (!cached)
                cached = stateFor(m_formats.at(formatIndex).toCharFormat());
            return *cached;
        }
        return stateFor(QTextCharFormat());
    }

    /// A numbered list of the list table: its levels as they were read, or
    /// made from the Qt list's style, prefix and suffix.
    struct NumberedList
    {
        int ls = 0;
        std::array<std::optional<QTextListFormat>, 9> levels;
        std::array<docformat::TwipIndents, 9> indents;
    };

    /// Numbered lists: the Qt lists of one list read from a file (kListGroup)
    /// are its levels; any other numbered Qt list is a list of its own.
    void collectNumberedLists()
    {
        QHash<qint64, int> byGroup; // group, or a Qt list of no group -> index in m_numbered
        for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
            QTextList *list = block.textList();
            if (!list || !docformat::isNumbered(list->format()) || m_numberedLs.contains(list))
                continue;
            const QTextListFormat lf = list->format();
            const qint64 key = lf.hasProperty(docformat::kListGroup)
                                   ? qint64(lf.intProperty(docformat::kListGroup))
                                   : (qint64(1) << 40) + list->objectIndex();
            auto it = byGroup.constFind(key);
            int index;
            if (it == byGroup.constEnd()) {
                index = int(m_numbered.size());
                NumberedList nl;
                nl.ls = index + 2; // 1 is the bullets'
                m_numbered.push_back(nl);
                byGroup.insert(key, index);
            } else {
                index = *it;
            }
            const int level = std::clamp(docformat::bulletLevel(lf), 0, 8);
            NumberedList &nl = m_numbered[size_t(index)];
            if (!nl.levels[size_t(level)]) {
                nl.levels[size_t(level)] = lf;
                nl.indents[size_t(level)] = docformat::indents(block.blockFormat());
            }
            m_numberedLs.insert(list, {nl.ls, level});
        }
    }

    /// The \leveltext of a level: a length, then the text with the level
    /// numbers as characters 0 to 8.
    static QString levelText(const QTextListFormat &lf, int level)
    {
        if (lf.hasProperty(docformat::kListLevelText)) {
            const QString raw = lf.stringProperty(docformat::kListLevelText);
            if (!raw.isEmpty())
                return raw;
        }
        QString text = lf.numberPrefix();
        if (lf.style() != QTextListFormat::ListStyleUndefined)
            text += QChar(char16_t(level));
        text += numberSuffix(lf);
        return QChar(char16_t(text.size())) + text + QLatin1Char(';');
    }

    /// Text of the list table: ASCII as it is, other characters escaped.
    static void appendTableText(QByteArray &out, QStringView text)
    {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x20 || u == '\\' || u == '{' || u == '}') {
                if (u == '\\' || u == '{' || u == '}')
                    out.append('\\').append(char(u));
                else
                    out.append("\\'").append(kHex[u >> 4]).append(kHex[u & 15]);
            } else if (u < 0x80) {
                out.append(char(u));
            } else if (const int b = codepages::unicodeToCp1252(u); b >= 0) {
                out.append("\\'").append(kHex[b >> 4]).append(kHex[b & 15]);
            } else {
                appendUnicode(out, u);
            }
        }
    }

    void appendNumberedList(QByteArray &h, const NumberedList &list) const
    {
        const QByteArray id = QByteArray::number(list.ls);
        h.append("{\\list\\listtemplateid").append(id);
        for (int level = 0; level < 9; ++level) {
            const QTextListFormat lf = list.levels[size_t(level)]
                                           ? *list.levels[size_t(level)]
                                           : docformat::numberedListFormat(0, level, QString(), QStringLiteral("."));
            const QByteArray nfc = QByteArray::number(docformat::listNfc(lf));
            const int start = lf.hasProperty(docformat::kListStart) ? lf.intProperty(docformat::kListStart) : 1;
            h.append("{\\listlevel\\levelnfc").append(nfc).append("\\levelnfcn").append(nfc);
            h.append("\\leveljc0\\levelfollow0\\levelstartat").append(QByteArray::number(start));
            const QString text = levelText(lf, level);
            h.append("{\\leveltext");
            appendTableText(h, text);
            h.append("}{\\levelnumbers");
            for (qsizetype i = 1; i < text.size(); ++i)
                if (text.at(i).unicode() < 9)
                    h.append("\\'").append(kHex[(i >> 4) & 15]).append(kHex[i & 15]);
            h.append(";}");
            docformat::TwipIndents in = list.indents[size_t(level)];
            if (!list.levels[size_t(level)])
                in = {720 * (level + 1), -360, 0};
            h.append("\\fi").append(QByteArray::number(in.fi)).append("\\li").append(QByteArray::number(in.li));
            h.append('}');
        }
        h.append("\\listid").append(id).append('}');
    }

    /// Qt puts a dot after the number of a list that names no suffix.
    static QString numberSuffix(const QTextListFormat &lf)
    {
        return lf.hasProperty(QTextFormat::ListNumberSuffix) ? lf.numberSuffix() : QStringLiteral(".");
    }

    /// The number of a list item as text: what readers without lists show.
    /// The blocks are written in order, so each list counts its own items
    /// (QTextList::itemNumber() searches the list).
    QString itemText(const QTextBlock &block)
    {
        const QTextList *list = block.textList();
        const QTextListFormat lf = list->format();
        const int start = lf.hasProperty(docformat::kListStart) ? lf.intProperty(docformat::kListStart) : 1;
        const int n = m_itemCounts[list]++ + start;
        QString number;
        switch (lf.style()) {
        case QTextListFormat::ListLowerAlpha:
        case QTextListFormat::ListUpperAlpha:
            for (int v = n; v > 0; v = (v - 1) / 26)
                number.prepend(QChar(u'a' + (v - 1) % 26));
            break;
        case QTextListFormat::ListLowerRoman:
        case QTextListFormat::ListUpperRoman:
            if (n > 0 && n < 4000) {
                static const std::pair<int, const char *> kRoman[] = {
                    {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                    {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
                int v = n;
                for (const auto &[value, digits] : kRoman)
                    for (; v >= value; v -= value)
                        number += QLatin1String(digits);
            } else {
                number = QString::number(n);
            }
            break;
        case QTextListFormat::ListStyleUndefined:
            break;
        default:
            number = QString::number(n);
            break;
        }
        if (lf.style() == QTextListFormat::ListUpperAlpha || lf.style() == QTextListFormat::ListUpperRoman)
            number = number.toUpper();
        return lf.numberPrefix() + number + numberSuffix(lf);
    }

    void controlWord(const char *word)
    {
        m_out.append(word);
        m_needDelimiter = true;
    }

    void controlWord(const char *word, int value)
    {
        m_out.append(word).append(QByteArray::number(value));
        m_needDelimiter = true;
    }

    void newLine()
    {
        m_out.append("\r\n");
        m_lineStart = m_out.size();
        m_needDelimiter = false;
    }

    void toggle(int bit, int was, int now, const char *on, const char *off)
    {
        if ((was & bit) != (now & bit))
            controlWord((now & bit) ? on : off);
    }

    void switchTo(const RunState &s)
    {
        if (s.font != m_state.font)
            controlWord("\\f", s.font);
        if (s.halfPoints != m_state.halfPoints)
            controlWord("\\fs", s.halfPoints);
        if (s.color != m_state.color)
            controlWord("\\cf", s.color);
        toggle(CharFormat::Bold, m_state.style, s.style, "\\b", "\\b0");
        toggle(CharFormat::Italic, m_state.style, s.style, "\\i", "\\i0");
        toggle(CharFormat::Underline, m_state.style, s.style, "\\ul", "\\ulnone");
        toggle(CharFormat::StrikeOut, m_state.style, s.style, "\\strike", "\\strike0");
        // Text without a language after text with one: \lang0, which the
        // reader takes as none again.
        if (s.lang != m_state.lang)
            controlWord("\\lang", s.lang);
        if (s.langfe != m_state.langfe)
            controlWord("\\langfe", s.langfe);
        if (s.noproof != m_state.noproof)
            controlWord(s.noproof ? "\\noproof" : "\\noproof0");
        m_state = s;
    }

    /// The notes that go back into the file as notes: all that follows the
    /// line before the notes. A paragraph there holding the mark "[n]" of a
    /// note whose mark is in the text starts that note; the paragraphs after
    /// it, typed or pasted, belong to it until the next note starts, and those
    /// before the first note to the first. Without a note after the line,
    /// everything is written as the text it shows. The line itself is the
    /// program's, written as text only when something other than its
    /// underscores was typed into it.
    void collectNotes()
    {
        QTextBlock separator;
        for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next())
            if (block.blockFormat().boolProperty(docformat::kNoteSeparator))
                separator = block;
        if (!separator.isValid())
            return;
        // The marks in the text, the first of each number.
        QHash<int, int> marks;
        for (QTextBlock block = m_doc.begin(); block != separator; block = block.next())
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const int n = it.fragment().charFormat().intProperty(docformat::kNoteMark);
                if (n > 0 && !marks.contains(n) && it.fragment().text() == markText(n))
                    marks.insert(n, it.fragment().position());
            }
        std::vector<QTextBlock> leading;
        int current = 0;
        for (QTextBlock block = separator.next(); block.isValid(); block = block.next()) {
            int starts = 0;
            for (QTextBlock::iterator it = block.begin(); !it.atEnd() && starts == 0; ++it) {
                const int n = it.fragment().charFormat().intProperty(docformat::kNoteMark);
                if (n > 0 && marks.contains(n) && !m_notes.contains(n) && it.fragment().text() == markText(n))
                    starts = n;
            }
            if (starts > 0) {
                current = starts;
                Note &note = m_notes[current];
                note.mark = marks.value(current);
                m_lastNoteMark = std::max(m_lastNoteMark, note.mark);
                note.blocks = std::move(leading);
                leading.clear();
            }
            if (current > 0)
                m_notes[current].blocks.push_back(block);
            else
                leading.push_back(block);
        }
        if (m_notes.isEmpty())
            return;
        if (isNoteLine(separator.text()))
            m_separator = separator;
        for (QTextBlock block = separator.next(); block.isValid(); block = block.next())
            m_noteBlocks.insert(block.blockNumber());
    }

    /// The line before the notes, as long as it holds nothing but underscores.
    static bool isNoteLine(const QString &text)
    {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('_'); });
    }

    static QString markText(int n) { return QLatin1Char('[') + QString::number(n) + QLatin1Char(']'); }

    bool isWrittenAsNote(const QTextBlock &block) const
    {
        if (m_notes.isEmpty())
            return false;
        return m_noteBlocks.contains(block.blockNumber()) || block == m_separator;
    }

    /// A note's mark: in the text, the note itself; at the start of the
    /// note, the note's automatic number. False when it is to be written as
    /// its text.
    bool writeNoteMark(const QTextCharFormat &cf, QStringView text)
    {
        const int n = cf.intProperty(docformat::kNoteMark);
        if (n <= 0 || m_notes.isEmpty())
            return false;
        // Inside a note, its own first mark is its automatic number; any
        // other mark is its text: notes do not nest (and a note holding its
        // own mark would never end).
        if (m_inNote) {
            if (n != m_writingNote || m_noteMarkWritten || text != markText(n))
                return false;
            m_out.append("{\\super\\chftn}");
            m_needDelimiter = false;
            m_noteMarkWritten = true;
            return true;
        }
        auto note = m_notes.constFind(n);
        if (note != m_notes.constEnd() && note->mark != text.data() - m_text.constData())
            note = m_notes.constEnd();
        if (note == m_notes.constEnd()) {
            // A mark without its note: its text, unless a note follows whose
            // automatic number it still has to count.
            if (m_inNote || text.data() - m_text.constData() > m_lastNoteMark || text != markText(n))
                return false;
            m_out.append("{\\super\\chftn}");
            m_needDelimiter = false;
            return true;
        }
        const bool endnote = std::any_of(note->blocks.begin(), note->blocks.end(), [](const QTextBlock &b) {
            return b.blockFormat().intProperty(docformat::kNoteKind) == 2;
        });
        m_out.append("{\\super\\chftn}{\\footnote");
        if (endnote)
            m_out.append("\\ftnalt");
        m_out.append("\\plain");
        // In the note the character properties start from \\plain; after it
        // they are those from before.
        const RunState outer = m_state;
        m_state = RunState();
        m_inNote = true;
        m_writingNote = n;
        m_noteMarkWritten = false;
        for (size_t i = 0; i < note->blocks.size(); ++i) {
            if (i > 0)
                controlWord("\\par");
            writeBlock(note->blocks[i]);
        }
        m_inNote = false;
        m_out.append('}');
        m_needDelimiter = false;
        m_state = outer;
        return true;
    }

    /// A section or page break before a paragraph: written after the \\par of
    /// the paragraph before it, where a reader takes it as the next
    /// paragraph's start.
    void writeBreak(const QTextBlockFormat &bf)
    {
        const QByteArray section = bf.property(docformat::kSectionBreak).toByteArray();
        const bool words = std::all_of(section.begin(), section.end(), [](char c) {
            return c == '\\' || c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
        const bool sect = words && section.startsWith("\\sect");
        const bool page = bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        // After \\pard: a reader that breaks in the paragraph before takes
        // none of its properties (its list) for the break.
        if (sect || page)
            controlWord("\\pard");
        if (sect) {
            m_out.append(section);
            newLine();
        }
        if (page) {
            controlWord("\\page");
            newLine();
        }
    }

    static QTextTable *outermost(QTextTable *table)
    {
        for (QTextFrame *f = table->parentFrame(); f; f = f->parentFrame())
            if (auto *t = qobject_cast<QTextTable *>(f))
                table = t;
        return table;
    }

    /// The table in `parent`'s cells whose part `frame` is (itself, or a
    /// table in its cells, however deep); null when it is none.
    static QTextTable *tableIn(QTextFrame *frame, const QTextFrame *parent)
    {
        for (; frame; frame = frame->parentFrame())
            if (frame->parentFrame() == parent)
                return qobject_cast<QTextTable *>(frame);
        return nullptr;
    }

    /// A table: each row's definition, then its cells' paragraphs (\intbl),
    /// each cell's last one ended by \cell, and \row. A table in a cell
    /// (`level` 2 and deeper) is written as RTF 1.8 nests it: its paragraphs
    /// with \itapN, its cells ended by \nestcell, and each row's definition
    /// after its cells, in {\*\nesttableprops \trowd ... \nestrow}, then
    /// {\nonesttables\par} (a paragraph break for readers without nested
    /// tables).
    void writeTable(QTextTable &table, int level = 1)
    {
        const int outerLevel = m_tableLevel;
        for (int r = 0; r < table.rows(); ++r) {
            const RowWay way = rowWay(table, r);
            const QByteArray def = rowDef(table, r, way);
            if (level == 1) {
                m_out.append(def);
                m_needDelimiter = true;
                newLine();
            }
            // A row of cells that span columns, as read: one \cell each;
            // otherwise one for each column, merged ones empty.
            const bool perCell = way != RowWay::ColumnsAsRead;
            const bool skipFillers = perCell && cellsInRow(table, r) > 0;
            for (int c = 0; c < table.columns();) {
                const QTextTableCell cell = table.cellAt(r, c);
                const Spans spans = spansOf(cell);
                const bool onePlace = cell.isValid() && spans.onePlace();
                const int next = !perCell ? c + 1 : onePlace ? c + 1 : std::max(c + 1, cell.column() + spans.columns);
                if (skipFillers && docformat::isTableFiller(cell)) {
                    c = next;
                    continue;
                }
                if (onePlace || (cell.row() == r && cell.column() == c)) {
                    writeCell(table, cell, level, onePlace ? lastPositionOf(table, r, c) : -1);
                } else { // merged into the cell before it
                    m_tableLevel = level;
                    m_itap = level > 1;
                    controlWord("\\pard");
                    writeTableLevel();
                    controlWord(level > 1 ? "\\nestcell" : "\\cell");
                    newLine();
                }
                c = next;
            }
            if (level == 1) {
                controlWord("\\row");
            } else {
                m_out.append("{\\*\\nesttableprops");
                m_out.append(def);
                m_out.append("\\nestrow}{\\nonesttables\\par}");
                m_needDelimiter = false;
            }
            newLine();
        }
        m_tableLevel = outerLevel;
    }

    /// A cell's paragraphs and the tables in it, in order; its last
    /// paragraph ends the cell. The empty paragraph the document needs
    /// before a table at the cell's start or between two tables is left out
    /// as at the document's level.
    /// The last position of the one-place cell at (r, c), from where the
    /// cell after it starts when that one is of one place too (asking the
    /// cell searches the table); -1 when not known so.
    int lastPositionOf(const QTextTable &table, int r, int c) const
    {
        if (c + 1 < table.columns() || r + 1 < table.rows()) {
            const QTextTableCell next = c + 1 < table.columns() ? table.cellAt(r, c + 1) : table.cellAt(r + 1, 0);
            return next.isValid() && spansOf(next).onePlace() ? next.firstPosition() - 1 : -1;
        }
        return table.lastPosition();
    }

    /// `lastPosition`: the cell's, or -1 to ask the cell for it.
    void writeCell(QTextTable &table, const QTextTableCell &cell, int level, int lastPosition = -1)
    {
        struct Part
        {
            QTextBlock block;
            QTextTable *table = nullptr;
        };
        std::vector<Part> parts;
        if (lastPosition < 0)
            lastPosition = cell.lastPosition();
        for (QTextBlock b = m_doc.findBlock(cell.firstPosition()); b.isValid() && b.position() <= lastPosition;
             b = b.next()) {
            if (QTextTable *inner = tableIn(m_doc.frameAt(b.position()), &table)) {
                parts.push_back({QTextBlock(), inner});
                b = m_doc.findBlock(inner->lastPosition());
                continue;
            }
            parts.push_back({b, nullptr});
        }
        const bool holdsTable = std::any_of(parts.begin(), parts.end(), [](const Part &p) { return p.table; });
        const char *const cellEnd = level > 1 ? "\\nestcell" : "\\cell";
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].table) {
                writeTable(*parts[i].table, level + 1);
                continue;
            }
            const bool last = i + 1 == parts.size();
            if (!last && parts[i + 1].table && docformat::isTableGap(parts[i].block)
                && !keepsApart(i > 0 ? parts[i - 1].table : nullptr, parts[i + 1].table))
                continue;
            m_tableLevel = level;
            m_itap = level > 1 || holdsTable;
            writeBlock(parts[i].block);
            controlWord(last ? cellEnd : "\\par");
            newLine();
        }
        if (parts.empty() || parts.back().table) {
            m_tableLevel = level;
            m_itap = level > 1 || holdsTable;
            controlWord("\\pard");
            writeTableLevel();
            controlWord(cellEnd);
            newLine();
        }
    }

    /// \intbl, and \itapN where the paragraph's level is to be named.
    void writeTableLevel()
    {
        if (m_tableLevel > 0)
            controlWord("\\intbl");
        if (m_tableLevel > 0 && m_itap)
            controlWord("\\itap", m_tableLevel);
    }

    /// The merge words of a cell, from the table itself.
    QByteArray mergeWords(const QTextTable &table, int r, int c) const
    {
        const QTextTableCell cell = table.cellAt(r, c);
        // A cell of one place is the cell of that place (asking a cell for
        // its row or column searches the table; its spans are its format).
        const Spans spans = spansOf(cell);
        if (cell.isValid() && spans.onePlace())
            return {};
        if (cell.row() != r)
            return QByteArrayLiteral("\\clvmrg");
        if (cell.column() != c)
            return QByteArrayLiteral("\\clmrg");
        QByteArray words;
        if (spans.rows > 1)
            words += "\\clvmgf";
        if (spans.columns > 1)
            words += "\\clmgf";
        return words;
    }

    /// A cell's row and column spans as its format has them (asked of the
    /// cell, each copies and changes its format).
    struct Spans
    {
        int rows = 1;
        int columns = 1;
        bool onePlace() const { return rows <= 1 && columns <= 1; }
    };
    Spans spansOf(const QTextTableCell &cell) const
    {
        if (!cell.isValid())
            return {};
        const int index = cell.tableCellFormatIndex();
        if (index < 0 || index >= m_formats.size())
            return {cell.rowSpan(), cell.columnSpan()};
        const QTextFormat &format = m_formats.at(index);
        const auto span = [&](QTextFormat::Property property) {
            const int n = format.intProperty(property);
            return n == 0 ? 1 : n; // as QTextCharFormat::tableCellRowSpan()
        };
        return {span(QTextFormat::TableCellRowSpan), span(QTextFormat::TableCellColumnSpan)};
    }

    /// The \\cellx words of a row's definition: rows with the same ones are
    /// read as one table.
    static QByteArray cellxOf(const QByteArray &def)
    {
        QByteArray cellx;
        for (const QByteArray &w : def.split('\\'))
            if (w.startsWith("cellx"))
                cellx += '\\' + w;
        return cellx;
    }

    /// A row definition's \trleft (0 when it has none).
    static int trleftOf(const QByteArray &def)
    {
        const qsizetype at = def.indexOf("\\trleft");
        return at < 0 ? 0 : numberAt(def.constData() + at + 7, def.constData() + def.size());
    }

    /// The number a control word has at `from`, bounded as the reader
    /// bounds it.
    static int numberAt(const char *from, const char *end)
    {
        qint64 value = 0;
        const bool negative = from < end && *from == '-';
        from += negative;
        for (; from < end && *from >= '0' && *from <= '9'; ++from)
            if (value <= INT_MAX)
                value = value * 10 + (*from - '0');
        return int(std::clamp<qint64>(negative ? -value : value, qint64(INT_MIN), qint64(INT_MAX)));
    }

    /// Whether the cells of a row definition end further right each, right
    /// of where the row starts: the reader joins the rows after such a row
    /// into its table, whatever their cells.
    static bool rises(const QByteArray &def)
    {
        int last = trleftOf(def);
        bool any = false;
        for (const QByteArray &w : def.split('\\')) {
            if (!w.startsWith("cellx"))
                continue;
            const int right = w.mid(5).toInt();
            if (right <= last)
                return false;
            last = right;
            any = true;
        }
        return any;
    }

    /// Whether an empty paragraph between two tables must be written to keep
    /// them apart: when the reader would join their rows otherwise.
    bool keepsTablesApart(const QTextBlock &gap)
    {
        auto *before = qobject_cast<QTextTable *>(m_doc.frameAt(gap.previous().position()));
        auto *after = qobject_cast<QTextTable *>(m_doc.frameAt(gap.next().position()));
        return before && after && keepsApart(outermost(before), outermost(after));
    }

    /// Whether two tables with a paragraph between them (the document's)
    /// would be read as one without it.
    bool keepsApart(QTextTable *before, QTextTable *after)
    {
        if (!before || !after)
            return false;
        // Only the bounds are looked at: the definitions name no font or
        // colour the file would not have otherwise (a table in the notes,
        // say, is written as paragraphs).
        const QScopedValueRollback looking(m_looking, true);
        const QByteArray first = rowDef(*after, 0);
        return (rises(rowDef(*before, 0)) && rises(first))
               || cellxOf(rowDef(*before, before->rows() - 1)) == cellxOf(first);
    }


    /// The cells of row `r` as the file has them: each one once, however
    /// many columns it spans, and no filler.
    int cellsInRow(const QTextTable &table, int r) const
    {
        int cells = 0;
        for (int c = 0; c < table.columns();) {
            const QTextTableCell cell = table.cellAt(r, c);
            cells += !docformat::isTableFiller(cell);
            const Spans spans = spansOf(cell);
            c = cell.isValid() && spans.onePlace() ? c + 1 : std::max(c + 1, cell.column() + spans.columns);
        }
        return cells;
    }

    /// The row definition as read, for a row whose cells span columns of
    /// the table (rows of other cell boundaries joined in one table):
    /// it is written with one \cell for each of its cells.
    QByteArray rawRowDef(const QTextTable &table, int r)
    {
        const QByteArrayList &defs = infoOf(table).defs;
        return defs.isEmpty() ? QByteArray() : defs[std::min<qsizetype>(r, defs.size() - 1)];
    }

    /// What the row definitions of a table are looked at for, read once
    /// for each table (its format is not changed while it is written).
    struct TableInfo
    {
        QByteArrayList defs; ///< kTableRowDefs
        QStringList kept;    ///< kKeptTables
        QList<int> grid;     ///< kTableGrid
        bool hasGrid = false;
    };
    const TableInfo &infoOf(const QTextTable &table)
    {
        auto it = m_tableInfo.find(&table);
        if (it == m_tableInfo.end()) {
            const QTextTableFormat format = table.format();
            TableInfo info;
            info.defs = format.property(docformat::kTableRowDefs).value<QByteArrayList>();
            info.kept = format.property(docformat::kKeptTables).toStringList();
            info.hasGrid = format.hasProperty(docformat::kTableGrid);
            info.grid = format.property(docformat::kTableGrid).value<QList<int>>();
            it = m_tableInfo.emplace(&table, std::move(info)).first;
        }
        return it->second;
    }

    /// What a row definition as read says of its cells; rows mostly have
    /// the definition of the row before, which is not looked at again.
    struct RawFacts
    {
        bool trowd = false;        ///< it starts with \trowd
        qsizetype cellx = 0;       ///< its \cellx words
        bool merges = false;       ///< it has merge words (\clvm*, \clm*)
        std::vector<int> bounds;   ///< boundsOf()
    };
    const RawFacts &factsOf(const QByteArray &raw)
    {
        if (m_factsKnown && raw == m_factsOf)
            return m_facts;
        m_facts.trowd = raw.startsWith("\\trowd");
        m_facts.cellx = raw.count("\\cellx");
        m_facts.merges = raw.contains("\\clvm") || raw.contains("\\clm");
        m_facts.bounds = boundsOf(raw);
        m_factsOf = raw;
        m_factsKnown = true;
        return m_facts;
    }

    /// Whether row `r` is written with one \cell for each column (merged
    /// ones empty, their merges as \clmgf and \clmrg): while its definition
    /// as read defines a cell for each column. Otherwise each cell is written
    /// once, as wide as the columns it spans, and fillers not at all.
    /// How row `r` is written: with its definition as read and one \cell
    /// for each column (merged ones empty, their merges as \clmgf and
    /// \clmrg), while the definition defines a cell for each column; with
    /// its definition as read and one \cell for each of its cells (as wide
    /// as the columns it spans, fillers left out), while it defines as many
    /// cells as the row has; with a made-up definition otherwise. Where the
    /// table knows its columns' bounds as read (kTableGrid), a definition as
    /// read is used only while its bounds are the cells' bounds.
    enum class RowWay { ColumnsAsRead, CellsAsRead, MadeUp };
    RowWay rowWay(const QTextTable &table, int r)
    {
        if (madeUpWhole(table))
            return RowWay::MadeUp;
        const RawFacts &raw = factsOf(rawRowDef(table, r));
        if (!raw.trowd)
            return RowWay::MadeUp;
        const QList<int> &grid = infoOf(table).grid;
        const bool gridKnown = grid.size() == table.columns() + 1;
        if (raw.cellx == table.columns())
            return !gridKnown || std::equal(raw.bounds.begin(), raw.bounds.end(), grid.begin(), grid.end())
                       ? RowWay::ColumnsAsRead
                       : RowWay::MadeUp;
        if (raw.cellx == cellsInRow(table, r))
            return !gridKnown || raw.bounds == cellBounds(table, r, grid) ? RowWay::CellsAsRead : RowWay::MadeUp;
        return RowWay::MadeUp;
    }

    /// A row definition's bounds: its \trleft and its \cellx values (read
    /// in place: a definition is a thousand bytes or more, for every row).
    static std::vector<int> boundsOf(const QByteArray &def)
    {
        std::vector<int> bounds{0};
        const char *p = def.constData();
        const char *const end = p + def.size();
        bool leftSeen = false;
        while ((p = static_cast<const char *>(std::memchr(p, '\\', size_t(end - p))))) {
            ++p;
            if (end - p >= 5 && std::memcmp(p, "cellx", 5) == 0)
                bounds.push_back(numberAt(p + 5, end));
            else if (!leftSeen && end - p >= 6 && std::memcmp(p, "trleft", 6) == 0)
                bounds.front() = numberAt(p + 6, end), leftSeen = true;
        }
        return bounds;
    }

    /// The bounds of row `r`'s cells in a table of known column bounds:
    /// where its first cell starts and where each ends, fillers left out.
    std::vector<int> cellBounds(const QTextTable &table, int r, const QList<int> &grid) const
    {
        std::vector<int> bounds;
        const bool skipFillers = cellsInRow(table, r) > 0;
        for (int c = 0; c < table.columns();) {
            const QTextTableCell cell = table.cellAt(r, c);
            const Spans spans = spansOf(cell);
            const int next = cell.isValid() && spans.onePlace() ? c + 1 : std::max(c + 1, cell.column() + spans.columns);
            if (!(skipFillers && docformat::isTableFiller(cell))) {
                if (bounds.empty())
                    bounds.push_back(grid[c]);
                bounds.push_back(grid[std::min<qsizetype>(next, grid.size() - 1)]);
            }
            c = next;
        }
        return bounds;
    }

    /// Whether every row of a table is written with a made-up definition:
    /// when one of them is and the table does not know its columns' bounds
    /// as read (kTableGrid), the others' definitions as read might not agree
    /// with it on where the cells are.
    bool madeUpWhole(const QTextTable &table)
    {
        if (const auto known = m_madeUpWhole.constFind(&table); known != m_madeUpWhole.constEnd())
            return *known;
        bool whole = false;
        if (!infoOf(table).hasGrid) {
            for (int r = 0; r < table.rows() && !whole; ++r) {
                const RawFacts &raw = factsOf(rawRowDef(table, r));
                whole = !raw.trowd || (raw.cellx != table.columns() && raw.cellx != cellsInRow(table, r));
            }
        }
        m_madeUpWhole.insert(&table, whole);
        return whole;
    }

    /// A row's definition, written as rowWay() says: as read (its merge
    /// words replaced by the table's) or made up from the table's formats.
    QByteArray rowDef(const QTextTable &table, int r) { return rowDef(table, r, rowWay(table, r)); }
    QByteArray rowDef(const QTextTable &table, int r, RowWay way)
    {
        if (way == RowWay::MadeUp)
            return madeUpRowDef(table, r);
        const QByteArray raw = rawRowDef(table, r);
        const QStringList &kept = infoOf(table).kept;
        if (way == RowWay::ColumnsAsRead && !factsOf(raw).merges) {
            // No merge words as read: as read while the table merges none
            // of the row's cells either (the common case, and quick).
            bool merged = false;
            for (int c = 0; c < table.columns() && !merged; ++c)
                merged = !mergeWords(table, r, c).isEmpty();
            if (!merged)
                return kept.isEmpty() ? raw : renumbered(raw, kept);
        }
        QList<QByteArray> words;
        for (const QByteArray &w : raw.split('\\'))
            if (!w.isEmpty())
                words << w;
        QByteArray def;
        if (way == RowWay::ColumnsAsRead) {
            int column = 0;
            for (const QByteArray &w : words) {
                if (w == "clvmgf" || w == "clvmrg" || w == "clmgf" || w == "clmrg")
                    continue;
                if (w.startsWith("cellx"))
                    def += mergeWords(table, r, column++);
                def += '\\' + w;
            }
            def = kept.isEmpty() ? def : renumbered(def, kept);
        } else {
            // Cells as wide as the columns they span: only the vertical
            // merges are the table's.
            int column = 0;
            for (const QByteArray &w : words) {
                if (w == "clvmgf" || w == "clvmrg" || w == "clmgf" || w == "clmrg")
                    continue;
                if (w.startsWith("cellx")) {
                    QTextTableCell cell = table.cellAt(r, column);
                    while (docformat::isTableFiller(cell) && column + 1 < table.columns()) {
                        column = std::max(column + 1, cell.column() + cell.columnSpan());
                        cell = table.cellAt(r, column);
                    }
                    if (cell.row() != r)
                        def += "\\clvmrg";
                    else if (cell.rowSpan() > 1)
                        def += "\\clvmgf";
                    column = std::max(column + 1, cell.column() + cell.columnSpan());
                }
                def += '\\' + w;
            }
            def = kept.isEmpty() ? def : renumbered(def, kept);
        }
        return def;
    }

    /// The bounds of the table's columns (twips, one more than there are
    /// columns): as read, or from the table's left margin and its columns'
    /// widths.
    static std::vector<int> columnBounds(const QTextTable &table)
    {
        const QTextTableFormat format = table.format();
        const QList<int> grid = format.property(docformat::kTableGrid).value<QList<int>>();
        if (grid.size() == table.columns() + 1)
            return std::vector<int>(grid.begin(), grid.end());
        const QList<QTextLength> widths = format.columnWidthConstraints();
        std::vector<int> bounds{docformat::pxToTwips(format.leftMargin())};
        const QByteArrayList defs = format.property(docformat::kTableRowDefs).value<QByteArrayList>();
        if (!defs.isEmpty() && defs.front().contains("\\trleft"))
            bounds.front() = trleftOf(defs.front());
        for (int c = 0; c < table.columns(); ++c) {
            const QTextLength width = c < widths.size() ? widths[c] : QTextLength();
            int twips;
            if (width.type() == QTextLength::FixedLength)
                twips = std::max(15, docformat::pxToTwips(width.rawValue()));
            else if (width.type() == QTextLength::PercentageLength)
                twips = std::max(15, int(9360 * width.rawValue() / 100));
            else
                twips = 9360 / std::max(1, table.columns());
            bounds.push_back(int(std::min<qint64>(INT_MAX, qint64(bounds.back()) + twips)));
        }
        return bounds;
    }

    /// A row's definition made from the table's formats: a cell for each
    /// of the row's cells (its right end where the last column it spans
    /// ends), fillers left out.
    QByteArray madeUpRowDef(const QTextTable &table, int r)
    {
        const QTextTableFormat format = table.format();
        const int padding = docformat::pxToTwips(format.cellPadding());
        const std::vector<int> bounds = columnBounds(table);
        const bool skipFillers = cellsInRow(table, r) > 0;
        QByteArray cells;
        int left = INT_MIN;
        for (int c = 0; c < table.columns();) {
            const QTextTableCell cell = table.cellAt(r, c);
            const int next = std::max(c + 1, cell.column() + cell.columnSpan());
            if (skipFillers && docformat::isTableFiller(cell)) {
                c = next;
                continue;
            }
            if (left == INT_MIN)
                left = bounds[size_t(c)];
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            const struct
            {
                const char *word;
                qreal width;
                QTextFrameFormat::BorderStyle style;
                QBrush brush;
            } sides[] = {{"\\clbrdrt", cf.topBorder(), cf.topBorderStyle(), cf.topBorderBrush()},
                         {"\\clbrdrl", cf.leftBorder(), cf.leftBorderStyle(), cf.leftBorderBrush()},
                         {"\\clbrdrb", cf.bottomBorder(), cf.bottomBorderStyle(), cf.bottomBorderBrush()},
                         {"\\clbrdrr", cf.rightBorder(), cf.rightBorderStyle(), cf.rightBorderBrush()}};
            for (const auto &side : sides) {
                if (side.width <= 0 || side.style == QTextFrameFormat::BorderStyle_None)
                    continue;
                cells += side.word;
                cells += borderWord(side.style);
                cells += "\\brdrw" + QByteArray::number(std::max(1, docformat::pxToTwips(side.width)));
                if (side.brush.style() != Qt::NoBrush)
                    cells += "\\brdrcf" + QByteArray::number(colorIndex(side.brush.color().rgb()));
            }
            if (cf.background().style() != Qt::NoBrush)
                cells += "\\clcbpat" + QByteArray::number(colorIndex(cf.background().color().rgb()));
            if (cf.verticalAlignment() == QTextCharFormat::AlignMiddle)
                cells += "\\clvertalc";
            else if (cf.verticalAlignment() == QTextCharFormat::AlignBottom)
                cells += "\\clvertalb";
            // The merge word next to \cellx, where a definition as read
            // gets it when it is written again.
            if (cell.row() != r)
                cells += "\\clvmrg";
            else if (cell.rowSpan() > 1)
                cells += "\\clvmgf";
            cells += "\\cellx" + QByteArray::number(bounds[size_t(next)]);
            c = next;
        }
        QByteArray def = "\\trowd\\trgaph" + QByteArray::number(padding) + "\\trleft"
                         + QByteArray::number(left == INT_MIN ? bounds.front() : left);
        if (format.alignment() & Qt::AlignHCenter)
            def += "\\trqc";
        else if (format.alignment() & Qt::AlignRight)
            def += "\\trqr";
        return def + cells;
    }

    static const char *borderWord(QTextFrameFormat::BorderStyle style)
    {
        switch (style) {
        case QTextFrameFormat::BorderStyle_Double: return "\\brdrdb";
        case QTextFrameFormat::BorderStyle_Dotted: return "\\brdrdot";
        case QTextFrameFormat::BorderStyle_Dashed: return "\\brdrdash";
        case QTextFrameFormat::BorderStyle_DotDash: return "\\brdrdashd";
        case QTextFrameFormat::BorderStyle_DotDotDash: return "\\brdrdashdd";
        case QTextFrameFormat::BorderStyle_Groove: return "\\brdrengrave";
        case QTextFrameFormat::BorderStyle_Ridge: return "\\brdremboss";
        case QTextFrameFormat::BorderStyle_Inset: return "\\brdrinset";
        case QTextFrameFormat::BorderStyle_Outset: return "\\brdroutset";
        default: return "\\brdrs";
        }
    }

    void writeBlock(const QTextBlock &block)
    {
        const QTextBlockFormat bf = block.blockFormat();
        controlWord("\\pard");
        writeTableLevel();
        if (auto numbered = block.textList() ? m_numberedLs.constFind(block.textList()) : m_numberedLs.constEnd();
            numbered != m_numberedLs.constEnd()) {
            // The list table numbers it; the number is text for readers
            // without lists.
            controlWord("\\ls", numbered->first);
            if (numbered->second)
                controlWord("\\ilvl", numbered->second);
            m_out.append("{\\listtext ");
            appendTableText(m_out, itemText(block));
            m_out.append("\\tab}");
            m_needDelimiter = false;
        } else if (block.textList()) {
            const int sym = symbolFont();
            const int level = docformat::bulletLevel(block.textList()->format());
            if (m_nestedBullets) {
                // A list table holds the levels; the bullet text is for
                // readers without lists.
                controlWord("\\ls1");
                if (level)
                    controlWord("\\ilvl", level);
                m_out.append("{\\listtext\\f").append(QByteArray::number(sym)).append("\\'B7\\tab}");
            } else {
                m_out.append("{\\pntext\\f").append(QByteArray::number(sym)).append("\\'B7\\tab}");
                m_out.append("{\\*\\pn\\pnlvlblt\\pnf").append(QByteArray::number(sym));
                m_out.append("\\pnindent0{\\pntxtb\\'B7}}");
            }
            m_needDelimiter = false;
        }
        const docformat::TwipIndents in = docformat::indents(bf);
        if (in.fi)
            controlWord("\\fi", in.fi);
        if (in.li)
            controlWord("\\li", in.li);
        if (in.ri)
            controlWord("\\ri", in.ri);
        switch (docformat::alignment(bf)) {
        case ParaFormat::Right: controlWord("\\qr"); break;
        case ParaFormat::Center: controlWord("\\qc"); break;
        case ParaFormat::Justify: controlWord("\\qj"); break;
        default: break; // \pard already means left
        }
        const docformat::TwipSpacing sp = docformat::spacing(bf);
        if (sp.before)
            controlWord("\\sb", sp.before);
        if (sp.after)
            controlWord("\\sa", sp.after);
        if (sp.line) {
            controlWord("\\sl", sp.line);
            controlWord("\\slmult", sp.multiple ? 1 : 0);
        }
        for (const QTextOption::Tab &tab : bf.tabPositions()) {
            switch (tab.type) {
            case QTextOption::CenterTab: controlWord("\\tqc"); break;
            case QTextOption::RightTab: controlWord("\\tqr"); break;
            case QTextOption::DelimiterTab: controlWord("\\tqdec"); break;
            default: break;
            }
            controlWord("\\tx", docformat::pxToTwips(tab.position));
        }

        // A block's fragments follow each other from the block's position on.
        bool any = false;
        qsizetype position = block.position();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const int length = fragment.length();
            const QTextCharFormat cf = fragment.charFormat();
            syncFields(cf);
            if (cf.isImageFormat()) {
                for (int i = 0; i < length; ++i)
                    writePicture(cf.toImageFormat());
                position += length;
                any = true;
                continue;
            }
            switchTo(stateForIndex(fragment.charFormatIndex()));
            const QStringView text = QStringView(m_text).mid(position, length);
            if (!writeNoteMark(fragment.charFormat(), text))
                writeText(text);
            position += length;
            any = true;
        }
        // A field ends with its paragraph: one running on into the next is
        // written as a field in each.
        syncFields(QTextCharFormat());
        // An empty paragraph keeps its own character format (its height).
        if (!any)
            switchTo(stateFor(block.charFormat()));
    }

    /// The fields a character is in, the outermost first: number and
    /// instruction.
    static QList<std::pair<int, QByteArray>> fieldsOf(const QTextCharFormat &cf)
    {
        QList<std::pair<int, QByteArray>> chain;
        if (!cf.hasProperty(docformat::kFieldNumber))
            return chain;
        const QVariantList outer = cf.property(docformat::kFieldOuter).toList();
        for (qsizetype i = 0; i + 1 < outer.size(); i += 2)
            chain.append({outer.at(i).toInt(), outer.at(i + 1).toByteArray()});
        chain.append({cf.intProperty(docformat::kFieldNumber), cf.property(docformat::kFieldInstruction).toByteArray()});
        return chain;
    }

    /// Closes the fields the text before was in and `cf` is not, and opens
    /// those `cf` is in: a run of characters of one field number is one
    /// field, its characters the result.
    void syncFields(const QTextCharFormat &cf)
    {
        const QList<std::pair<int, QByteArray>> chain = fieldsOf(cf);
        qsizetype common = 0;
        while (common < chain.size() && common < qsizetype(m_openFields.size())
               && m_openFields[size_t(common)] == chain.at(common).first)
            ++common;
        while (qsizetype(m_openFields.size()) > common) {
            // The group's end restores the formatting from before it. It
            // comes before the line break a kept group ended in: a field
            // whose result shows nothing reads back as its group, kept up
            // to its last brace, and is written with the break after it.
            const bool afterBreak = m_lineStart == m_out.size() && m_out.endsWith("\r\n");
            if (afterBreak)
                m_out.chop(2);
            m_out.append("}}");
            if (afterBreak)
                newLine();
            m_needDelimiter = false;
            m_openFields.pop_back();
            m_state = m_fieldStates.back();
            m_fieldStates.pop_back();
        }
        for (qsizetype i = common; i < chain.size(); ++i) {
            const QByteArray &instruction = chain.at(i).second;
            m_out.append("{\\field");
            if (!instruction.isEmpty() && instruction.front() != '\\' && instruction.front() != '{')
                m_out.append(' ');
            m_out.append(instruction);
            m_out.append("{\\fldrslt");
            m_needDelimiter = true;
            m_openFields.push_back(chain.at(i).first);
            m_fieldStates.push_back(m_state);
        }
    }

    /// A picture read from RTF: PNG and JPEG from their data, other forms as
    /// the group they were read as. Pictures from elsewhere have no data here
    /// and are left out.
    void writePicture(const QTextImageFormat &f)
    {
        const QByteArray raw = f.property(docformat::kPictureRtf).toByteArray();
        if (!raw.isEmpty()) {
            // Hidden text is kept as its characters, plain ones as they are:
            // in a font of symbols they would read back as other characters,
            // so there it is written in the default font.
            const bool symbol = m_state.codePage == codepages::kSymbolCodePage
                                || m_state.codePage == codepages::kSymbolFontCodePage;
            const bool ownFont = symbol && f.intProperty(docformat::kKeptKind) == int(docformat::KeptKind::Other)
                                 && raw.startsWith("{\\v ");
            if (ownFont)
                m_out.append("{\\f0");
            if (f.hasProperty(docformat::kKeptTables))
                m_out.append(renumbered(raw, f.property(docformat::kKeptTables).toStringList()));
            else
                m_out.append(raw);
            if (ownFont)
                m_out.append('}');
            m_needDelimiter = false;
            newLine();
            return;
        }
        const QByteArray data = f.property(docformat::kPictureData).toByteArray();
        if (data.isEmpty())
            return;
        const bool jpeg = f.property(docformat::kPictureType).toString() == QLatin1String("jpeg");
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QSize px = QImageReader(&buffer).size();
        if (!px.isValid())
            px = QSize(qRound(f.width()), qRound(f.height()));
        m_out.append(jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip");
        m_out.append("\\picw").append(QByteArray::number(px.width()));
        m_out.append("\\pich").append(QByteArray::number(px.height()));
        m_out.append("\\picwgoal").append(QByteArray::number(docformat::pxToTwips(f.width())));
        m_out.append("\\pichgoal").append(QByteArray::number(docformat::pxToTwips(f.height())));
        newLine();
        constexpr qsizetype kBytesPerLine = 64;
        for (qsizetype i = 0; i < data.size(); i += kBytesPerLine) {
            m_out.append(data.mid(i, kBytesPerLine).toHex());
            newLine();
        }
        m_out.append('}');
        m_needDelimiter = false;
    }

    /// A kept group with the fonts and colours it names (numbered as in the
    /// file it came from, `tables`) added to this file's tables and named by
    /// their numbers here.
    QByteArray renumbered(const QByteArray &raw, const QStringList &tables)
    {
        QHash<int, QStringList> fonts, colors;
        for (const QString &entry : tables) {
            const QStringList parts = entry.split(QLatin1Char('\t'));
            bool ok = false;
            const int n = parts.value(0).mid(1).toInt(&ok);
            if (!ok)
                continue;
            if (entry.startsWith(QLatin1Char('f')) && parts.size() >= 3)
                fonts.insert(n, parts);
            else if (entry.startsWith(QLatin1Char('c')) && parts.size() >= 2)
                colors.insert(n, parts);
        }
        // Only what the group names goes into this file's tables, when it
        // is named first.
        return renumberTableRefs(raw, [&](TableRef kind, int n) {
            if (kind == TableRef::Font) {
                const auto font = fonts.constFind(n);
                if (font == fonts.constEnd())
                    return n;
                // A font without a name: the default one (\deff0).
                const QString name = font->mid(2).join(QLatin1Char('\t'));
                return name.isEmpty() ? 0 : fontIndex({name, font->at(1).toInt()});
            }
            const auto color = colors.constFind(n);
            if (color == colors.constEnd())
                return n;
            return color->at(1).isEmpty() ? 0 : colorIndex(QColor(color->at(1)).rgb());
        });
    }

    /// Keeps a pending control word apart from the text that follows.
    void delimit()
    {
        if (m_needDelimiter) {
            m_out.append(' ');
            m_needDelimiter = false;
        }
    }

    void writeText(QStringView text)
    {
        const char16_t *p = text.utf16();
        const char16_t *const end = p + text.size();
        for (; p != end; ++p) {
            const char16_t u = *p;
            if (u == '\t') {
                controlWord("\\tab");
                continue;
            }
            if (u == QChar::LineSeparator) {
                controlWord("\\line");
                continue;
            }
            if (u == QChar::ObjectReplacementCharacter || u == 0xFDD0 || u == 0xFDD1)
                continue; // images and frame markers have no text
            delimit();
            const qsizetype column = m_out.size() - m_lineStart;
            if (column >= kHardLineLength || (u == ' ' && column >= kSoftLineLength))
                newLine();
            if (u < 0x20) {
                // Control characters as \uN: a byte escape of them reads as a break or nothing.
                appendUnicode(m_out, u);
                continue;
            }
            const int cp = m_state.codePage;
            const bool symbol = cp == codepages::kSymbolCodePage || cp == codepages::kSymbolFontCodePage;
            if (u >= 0x20 && u < 0x80 && !symbol) {
                if (u == '\\' || u == '{' || u == '}')
                    m_out.append('\\');
                m_out.append(char(u));
                continue;
            }
            // In a font of another character set, its own bytes, so that a
            // reader that honours the set gets the same characters back.
            const int b = cp == 1252 ? codepages::unicodeToCp1252(u)
                          : codepages::isMultiByte(cp) ? -1
                                                       : codepages::encodeByte(u, cp);
            if (b >= 0x20 && b < 0x80) {
                if (b == '\\' || b == '{' || b == '}')
                    m_out.append('\\');
                m_out.append(char(b));
                continue;
            }
            if (b >= 0) {
                const char esc[4] = {'\\', '\'', kHex[b >> 4], kHex[b & 15]};
                m_out.append(esc, 4);
            } else {
                appendUnicode(m_out, u);
            }
        }
    }

    const QTextDocument &m_doc;
    const Progress m_progress;
    const QFont m_base;
    const QList<QTextFormat> m_formats;
    const QString m_text; ///< the whole text, indexed by document position
    enum class Phase { Bullets, Lists, Notes, Paragraphs, Done };
    Phase m_phase = Phase::Bullets;
    QTextBlock m_block; ///< the next paragraph to write
    int m_paragraphs = 0;
    qint64 m_characters = 0;
    QByteArray m_out;
    qsizetype m_lineStart = 0;
    bool m_needDelimiter = false;
    RunState m_state;
    std::vector<int> m_openFields;        ///< numbers of the fields being written, the outermost first
    std::vector<RunState> m_fieldStates;  ///< the formatting where each of them started
    std::vector<std::optional<RunState>> m_formatCache;
    QList<FontEntry> m_fonts;
    QHash<FontEntry, int> m_fontIndex;
    int m_symbolFont = -1;
    bool m_nestedBullets = false; ///< a list table is written
    std::vector<NumberedList> m_numbered;
    struct Note
    {
        int mark = -1; ///< the document position of its mark in the text
        std::vector<QTextBlock> blocks;
    };
    QHash<int, Note> m_notes;     ///< by number: the notes written as notes
    QSet<int> m_noteBlocks;       ///< their paragraphs (block numbers)
    QTextBlock m_separator;       ///< the line before the notes
    bool m_inNote = false;
    int m_tableLevel = 0; ///< the table paragraphs are written in: 0 none, 1 a table, 2 a table in its cell, ...
    bool m_itap = false;  ///< their level is named (\\itapN)
    int m_writingNote = 0;          ///< the note being written
    bool m_noteMarkWritten = false; ///< its automatic number is written
    int m_lastNoteMark = -1; ///< position of the last mark written with its note
    QHash<const QTextList *, std::pair<int, int>> m_numberedLs;
    QHash<const QTextTable *, bool> m_madeUpWhole; ///< madeUpWhole(), once for each table
    std::unordered_map<const QTextTable *, TableInfo> m_tableInfo; ///< infoOf()
    QByteArray m_factsOf; ///< the row definition m_facts are of
    RawFacts m_facts;
    bool m_factsKnown = false;
    bool m_looking = false; ///< fonts and colours not yet named are not added
    QHash<const QTextList *, int> m_itemCounts; ///< items of each numbered list written so far ///< Qt list -> \\ls, level
    QList<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
};

} // namespace

QByteArray write(const QTextDocument &doc, const Progress &progress)
{
    return Writer(doc, progress).run();
}

struct Writing::Private : Writer
{
    using Writer::Writer;
};

Writing::Writing(const QTextDocument &doc) : d(std::make_unique<Private>(doc, Progress{})) {}

Writing::~Writing() = default;

bool Writing::step(int budgetMs)
{
    if (m_done)
        return true;
    const QDeadlineTimer deadline(std::max(0, budgetMs));
    m_done = d->step(&deadline);
    return m_done;
}

QByteArray Writing::take()
{
    Q_ASSERT(m_done);
    return d->take();
}

} // namespace rtf
