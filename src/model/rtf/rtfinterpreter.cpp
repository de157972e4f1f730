#include "model/rtf/rtfinterpreter.h"
#include "model/textchars.h"

#include "system/codepages.h"
#include "model/docformat.h"
#include "model/formats.h"
#include "model/rtf/rtfdocumentbuilder.h"
#include "model/rtf/rtftablerefs.h"

#include <QBrush>
#include <QBuffer>
#include <QGuiApplication>
#include <QPalette>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTextDocument>
#include <QTextOption>
#include <QUrl>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace rtf {

/// How a control word acts: the classes RTF itself defines.
enum class Kind : unsigned char {
    Flag,        ///< acts by being there; a parameter is ignored
    Toggle,      ///< on without parameter or with a non-zero one, off with 0
    Value,       ///< needs its parameter (or the default of the table)
    Symbol,      ///< stands for one character
    Destination  ///< starts a destination for the rest of its group
};

enum class Id : unsigned char {
    None,
    // document
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Uc, U, Bin,
    // destinations with our own handling
    FontTable, ColorTable, ListTable, ListOverrideTable, Pn, ListText, FieldResult, SkipDest, KeepDest, Field, FldRslt,
    ShpPict, // a picture for current readers, kept with the one for older readers after it
    // font, colour and list tables
    FCharset, Cpg, Red, Green, Blue, List, ListLevel, LevelNfc, ListId, ListOverride, LevelStart,
    // old-style numbering
    PnBullet, PnNumbered,
    // character
    Plain, Bold, Italic, Underline, UnderlineNone, Strike, Font, FontSize, ColorFg, Hidden,
    Lang, LangFe, NoProof, DefLang, DefLangFe,
    // paragraph
    Pard, AlignLeft, AlignCenter, AlignRight, AlignJustify, Fi, Li, Ri, Ls, Ilvl,
    Sb, Sa, Sl, SlMult, Tx, TabKind,
    // notes and pictures
    Page, Sect, FootnoteMark, NoteAlt, PictType, PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY,
    // breaks and tables
    Par, Line, Cell, Row, NestCell, NestRow, NestTableProps,
    // characters
    Char
};

struct Keyword
{
    const char *name;
    Kind kind;
    Id id;
    int data; // default parameter, character or destination
};

namespace {

constexpr int D(Destination d) { return static_cast<int>(d); }

// Every control word the reader acts on. Words not listed are skipped.
constexpr Keyword kKeywords[] = {
    // document and code pages
    {"ansi", Kind::Flag, Id::Ansi, 0},
    {"mac", Kind::Flag, Id::Mac, 0},
    {"pc", Kind::Flag, Id::Pc, 0},
    {"pca", Kind::Flag, Id::Pca, 0},
    {"ansicpg", Kind::Value, Id::AnsiCpg, 1252},
    {"deff", Kind::Value, Id::Deff, 0},
    {"uc", Kind::Value, Id::Uc, 1},
    {"u", Kind::Value, Id::U, 0},
    {"bin", Kind::Value, Id::Bin, 0},
    // destinations read for their content
    {"fonttbl", Kind::Destination, Id::FontTable, D(Destination::FontTable)},
    {"colortbl", Kind::Destination, Id::ColorTable, D(Destination::ColorTable)},
    {"listtable", Kind::Destination, Id::ListTable, D(Destination::ListTable)},
    {"listoverridetable", Kind::Destination, Id::ListOverrideTable, D(Destination::ListOverrideTable)},
    {"pn", Kind::Destination, Id::Pn, D(Destination::Pn)},
    {"pntext", Kind::Destination, Id::ListText, D(Destination::ListText)},
    {"listtext", Kind::Destination, Id::ListText, D(Destination::ListText)},
    {"fldrslt", Kind::Destination, Id::FldRslt, D(Destination::Text)},
    {"field", Kind::Destination, Id::Field, D(Destination::Text)},
    {"shppict", Kind::Destination, Id::ShpPict, D(Destination::Text)}, // a picture for current readers
    {"footnote", Kind::Destination, Id::FieldResult, D(Destination::Note)},
    {"pict", Kind::Destination, Id::FieldResult, D(Destination::Pict)},
    // destinations kept as they are, at their place in the text
    {"mmath", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Formula)},
    // destinations that hold no document text
    {"info", Kind::Destination, Id::SkipDest, 0},
    {"stylesheet", Kind::Destination, Id::SkipDest, 0},
    {"nonshppict", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Other)}, // the picture for older readers
    {"shp", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Shape)},
    {"shpgrp", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Shape)},
    {"shpinst", Kind::Destination, Id::SkipDest, 0},
    {"shprslt", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Shape)}, // a shape for older readers
    {"do", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Drawing)},
    {"object", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Object)},
    {"objdata", Kind::Destination, Id::SkipDest, 0},
    {"header", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Header)},
    {"headerl", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Header)},
    {"headerr", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Header)},
    {"headerf", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Header)},
    {"footer", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Footer)},
    {"footerl", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Footer)},
    {"footerr", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Footer)},
    {"footerf", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Footer)},
    {"annotation", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Comment)},
    {"atnid", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Comment)},
    {"atnauthor", Kind::Destination, Id::KeepDest, int(docformat::KeptKind::Comment)},
    {"fldinst", Kind::Destination, Id::SkipDest, 0},
    {"themedata", Kind::Destination, Id::SkipDest, 0},
    {"colorschememapping", Kind::Destination, Id::SkipDest, 0},
    {"datastore", Kind::Destination, Id::SkipDest, 0},
    {"latentstyles", Kind::Destination, Id::SkipDest, 0},
    {"xmlnstbl", Kind::Destination, Id::SkipDest, 0},
    {"xmlnsdecl", Kind::Destination, Id::SkipDest, 0},
    {"generator", Kind::Destination, Id::SkipDest, 0},
    {"rsidtbl", Kind::Destination, Id::SkipDest, 0},
    {"filetbl", Kind::Destination, Id::SkipDest, 0},
    {"revtbl", Kind::Destination, Id::SkipDest, 0},
    {"pgdsctbl", Kind::Destination, Id::SkipDest, 0},
    {"protusertbl", Kind::Destination, Id::SkipDest, 0},
    {"listpicture", Kind::Destination, Id::SkipDest, 0},
    {"listname", Kind::Destination, Id::SkipDest, 0},
    {"leveltext", Kind::Destination, Id::ListTable, D(Destination::LevelText)},
    {"levelnumbers", Kind::Destination, Id::SkipDest, 0},
    {"pntxta", Kind::Destination, Id::SkipDest, 0},
    {"pntxtb", Kind::Destination, Id::SkipDest, 0},
    {"pnseclvl", Kind::Destination, Id::SkipDest, 0},
    {"falt", Kind::Destination, Id::SkipDest, 0},
    {"panose", Kind::Destination, Id::SkipDest, 0},
    {"fontemb", Kind::Destination, Id::SkipDest, 0},
    {"fontfile", Kind::Destination, Id::SkipDest, 0},
    {"template", Kind::Destination, Id::SkipDest, 0},
    {"docvar", Kind::Destination, Id::SkipDest, 0},
    {"userprops", Kind::Destination, Id::SkipDest, 0},
    {"ftnsep", Kind::Destination, Id::SkipDest, 0},
    {"ftnsepc", Kind::Destination, Id::SkipDest, 0},
    {"ftncn", Kind::Destination, Id::SkipDest, 0},
    {"aftnsep", Kind::Destination, Id::SkipDest, 0},
    {"aftnsepc", Kind::Destination, Id::SkipDest, 0},
    {"aftncn", Kind::Destination, Id::SkipDest, 0},
    {"xe", Kind::Destination, Id::SkipDest, 0},
    {"tc", Kind::Destination, Id::SkipDest, 0},
    {"tcn", Kind::Destination, Id::SkipDest, 0},
    {"txe", Kind::Destination, Id::SkipDest, 0},
    {"rxe", Kind::Destination, Id::SkipDest, 0},
    {"bkmkstart", Kind::Destination, Id::SkipDest, 0},
    {"bkmkend", Kind::Destination, Id::SkipDest, 0},
    {"mmathPr", Kind::Destination, Id::SkipDest, 0},
    {"wgrffmtfilter", Kind::Destination, Id::SkipDest, 0},
    {"background", Kind::Destination, Id::SkipDest, 0},
    {"formfield", Kind::Destination, Id::SkipDest, 0},
    {"nesttableprops", Kind::Destination, Id::NestTableProps, 0},
    {"nonesttables", Kind::Destination, Id::SkipDest, 0},
    {"htmltag", Kind::Destination, Id::SkipDest, 0},
    {"mhtmltag", Kind::Destination, Id::SkipDest, 0},
    {"author", Kind::Destination, Id::SkipDest, 0},
    {"title", Kind::Destination, Id::SkipDest, 0},
    {"subject", Kind::Destination, Id::SkipDest, 0},
    {"operator", Kind::Destination, Id::SkipDest, 0},
    {"company", Kind::Destination, Id::SkipDest, 0},
    {"comment", Kind::Destination, Id::SkipDest, 0},
    {"doccomm", Kind::Destination, Id::SkipDest, 0},
    {"keywords", Kind::Destination, Id::SkipDest, 0},
    // font, colour and list tables
    {"fcharset", Kind::Value, Id::FCharset, 0},
    {"cpg", Kind::Value, Id::Cpg, 0},
    {"red", Kind::Value, Id::Red, 0},
    {"green", Kind::Value, Id::Green, 0},
    {"blue", Kind::Value, Id::Blue, 0},
    {"list", Kind::Flag, Id::List, 0},
    {"listlevel", Kind::Flag, Id::ListLevel, 0},
    {"levelnfc", Kind::Value, Id::LevelNfc, 0},
    {"levelnfcn", Kind::Value, Id::LevelNfc, 0},
    {"listid", Kind::Value, Id::ListId, 0},
    {"listoverride", Kind::Flag, Id::ListOverride, 0},
    {"levelstartat", Kind::Value, Id::LevelStart, 1},
    // old-style numbering: a bullet or a number
    {"pnlvlblt", Kind::Flag, Id::PnBullet, 0},
    {"pnlvlbody", Kind::Flag, Id::PnNumbered, 0},
    {"pnlvlcont", Kind::Flag, Id::PnNumbered, 0},
    {"pnlvl", Kind::Flag, Id::PnNumbered, 0},
    // character
    {"plain", Kind::Flag, Id::Plain, 0},
    {"b", Kind::Toggle, Id::Bold, 0},
    {"i", Kind::Toggle, Id::Italic, 0},
    {"ul", Kind::Toggle, Id::Underline, 0},
    {"uld", Kind::Toggle, Id::Underline, 0},
    {"uldash", Kind::Toggle, Id::Underline, 0},
    {"uldashd", Kind::Toggle, Id::Underline, 0},
    {"uldashdd", Kind::Toggle, Id::Underline, 0},
    {"uldb", Kind::Toggle, Id::Underline, 0},
    {"ulhwave", Kind::Toggle, Id::Underline, 0},
    {"ulldash", Kind::Toggle, Id::Underline, 0},
    {"ulth", Kind::Toggle, Id::Underline, 0},
    {"ulthd", Kind::Toggle, Id::Underline, 0},
    {"ulthdash", Kind::Toggle, Id::Underline, 0},
    {"ulthdashd", Kind::Toggle, Id::Underline, 0},
    {"ulthdashdd", Kind::Toggle, Id::Underline, 0},
    {"ulthldash", Kind::Toggle, Id::Underline, 0},
    {"ululdbwave", Kind::Toggle, Id::Underline, 0},
    {"ulw", Kind::Toggle, Id::Underline, 0},
    {"ulwave", Kind::Toggle, Id::Underline, 0},
    {"ulnone", Kind::Flag, Id::UnderlineNone, 0},
    {"strike", Kind::Toggle, Id::Strike, 0},
    {"striked", Kind::Toggle, Id::Strike, 0},
    {"f", Kind::Value, Id::Font, 0},
    {"fs", Kind::Value, Id::FontSize, 24},
    {"cf", Kind::Value, Id::ColorFg, 0},
    {"v", Kind::Toggle, Id::Hidden, 0},
    {"lang", Kind::Value, Id::Lang, 0},
    {"langfe", Kind::Value, Id::LangFe, 0},
    {"noproof", Kind::Toggle, Id::NoProof, 0},
    {"deflang", Kind::Value, Id::DefLang, 0},
    {"deflangfe", Kind::Value, Id::DefLangFe, 0},
    // paragraph
    {"pard", Kind::Flag, Id::Pard, 0},
    {"ql", Kind::Flag, Id::AlignLeft, 0},
    {"qc", Kind::Flag, Id::AlignCenter, 0},
    {"qr", Kind::Flag, Id::AlignRight, 0},
    {"qj", Kind::Flag, Id::AlignJustify, 0},
    {"qd", Kind::Flag, Id::AlignJustify, 0},
    {"fi", Kind::Value, Id::Fi, 0},
    {"li", Kind::Value, Id::Li, 0},
    {"ri", Kind::Value, Id::Ri, 0},
    {"ls", Kind::Value, Id::Ls, 0},
    {"ilvl", Kind::Value, Id::Ilvl, 0},
    {"sb", Kind::Value, Id::Sb, 0},
    {"sa", Kind::Value, Id::Sa, 0},
    {"sl", Kind::Value, Id::Sl, 0},
    {"slmult", Kind::Value, Id::SlMult, 0},
    {"tx", Kind::Value, Id::Tx, 0},
    {"tqc", Kind::Flag, Id::TabKind, QTextOption::CenterTab},
    {"tqr", Kind::Flag, Id::TabKind, QTextOption::RightTab},
    {"tqdec", Kind::Flag, Id::TabKind, QTextOption::DelimiterTab},
    // notes and pictures
    {"chftn", Kind::Flag, Id::FootnoteMark, 0},
    {"ftnalt", Kind::Flag, Id::NoteAlt, 0},
    {"pngblip", Kind::Flag, Id::PictType, 1},
    {"jpegblip", Kind::Flag, Id::PictType, 2},
    {"picw", Kind::Value, Id::PicW, 0},
    {"pich", Kind::Value, Id::PicH, 0},
    {"picwgoal", Kind::Value, Id::PicWGoal, 0},
    {"pichgoal", Kind::Value, Id::PicHGoal, 0},
    {"picscalex", Kind::Value, Id::PicScaleX, 100},
    {"picscaley", Kind::Value, Id::PicScaleY, 100},
    // breaks: the control counts a line break as a paragraph break, so
    // every break becomes a real paragraph
    {"par", Kind::Flag, Id::Par, 0},
    {"sect", Kind::Flag, Id::Sect, 0},
    {"line", Kind::Flag, Id::Line, 0},
    {"page", Kind::Flag, Id::Page, 0},
    {"column", Kind::Flag, Id::Line, 0},
    {"cell", Kind::Flag, Id::Cell, 0},
    {"nestcell", Kind::Flag, Id::NestCell, 0},
    {"row", Kind::Flag, Id::Row, 0},
    {"nestrow", Kind::Flag, Id::NestRow, 0},
    // characters
    {"tab", Kind::Symbol, Id::Char, '\t'},
    {"lquote", Kind::Symbol, Id::Char, 0x2018},
    {"rquote", Kind::Symbol, Id::Char, 0x2019},
    {"ldblquote", Kind::Symbol, Id::Char, 0x201C},
    {"rdblquote", Kind::Symbol, Id::Char, 0x201D},
    {"bullet", Kind::Symbol, Id::Char, 0x2022},
    {"endash", Kind::Symbol, Id::Char, 0x2013},
    {"emdash", Kind::Symbol, Id::Char, 0x2014},
    {"enspace", Kind::Symbol, Id::Char, 0x2002},
    {"emspace", Kind::Symbol, Id::Char, 0x2003},
    {"qmspace", Kind::Symbol, Id::Char, 0x2005},
    {"zwj", Kind::Symbol, Id::Char, 0x200D},
    {"zwnj", Kind::Symbol, Id::Char, 0x200C},
    {"zwbo", Kind::Symbol, Id::Char, 0x200B},
    {"ltrmark", Kind::Symbol, Id::Char, 0x200E},
    {"rtlmark", Kind::Symbol, Id::Char, 0x200F},
};

constexpr size_t kKeywordCount = sizeof(kKeywords) / sizeof(kKeywords[0]);

/// The keyword table as an open-addressing hash table: a word is found with
/// one hash and (nearly always) one comparison, which matters because table
/// rows and formatted text are mostly control words.
class KeywordIndex
{
public:
    KeywordIndex()
    {
        for (const Keyword &k : kKeywords) {
            const QByteArrayView name(k.name);
            size_t i = hash(name) & kMask;
            while (m_slots[i].keyword)
                i = (i + 1) & kMask;
            m_slots[i] = {&k, int(name.size())};
        }
    }

    const Keyword *find(QByteArrayView name) const
    {
        for (size_t i = hash(name) & kMask;; i = (i + 1) & kMask) {
            const Slot &s = m_slots[i];
            if (!s.keyword)
                return nullptr;
            if (s.length == name.size() && std::memcmp(s.keyword->name, name.data(), size_t(s.length)) == 0)
                return s.keyword;
        }
    }

private:
    static size_t hash(QByteArrayView name)
    {
        std::uint32_t h = 2166136261u; // FNV-1a
        for (char c : name)
            h = (h ^ std::uint8_t(c)) * 16777619u;
        return h;
    }

    static constexpr size_t kSize = std::bit_ceil(kKeywordCount * 4);
    static constexpr size_t kMask = kSize - 1;
    struct Slot
    {
        const Keyword *keyword = nullptr;
        int length = 0;
    };
    std::array<Slot, kSize> m_slots{};
};

const Keyword *lookup(QByteArrayView name)
{
    static const KeywordIndex index;
    return index.find(name);
}

constexpr int kMaxIndent = 31680; // 22 inches in twips, the most RTF allows
constexpr int kMaxTabs = 64;
constexpr int kMaxFieldLevels = 16; // fields in fields' results, deeper ones are their text
constexpr double kMaxPicturePx = 20000; // a picture's shown size, either side

bool isBody(Destination d) { return d == Destination::Text || d == Destination::Note; }

/// Whether bytes between a group's '{' and a word are nothing but the
/// group's opening: white space and "\\*".
bool onlyGroupOpening(QByteArrayView between)
{
    QByteArrayView rest = between.trimmed();
    if (rest.startsWith("\\*"))
        rest = rest.sliced(2).trimmed();
    return rest.isEmpty();
}

/// The colour links are shown in: the desktop's.
QColor linkColor()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::Link);
    return QColor(0, 0, 255);
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

size_t CharStateHash::operator()(const CharState &s) const noexcept
{
    size_t h = static_cast<size_t>(s.font) * 1000003u;
    h ^= static_cast<size_t>(s.halfPoints) * 8191u;
    h ^= static_cast<size_t>(s.color) * 131071u;
    h ^= (s.bold ? 1u : 0u) | (s.italic ? 2u : 0u) | (s.underline ? 4u : 0u) | (s.strike ? 8u : 0u)
         | (s.hidden ? 16u : 0u);
    h ^= static_cast<size_t>(s.field) * 524287u;
    h ^= (static_cast<size_t>(s.lang) << 20) ^ (static_cast<size_t>(s.langfe) << 36) ^ (s.noproof ? 32u : 0u);
    return h;
}

size_t BlockKeyHash::operator()(const BlockKey &k) const noexcept
{
    const ParaState &p = k.para;
    size_t h = size_t(k.bulletLevel + 1) * 31u + size_t(p.alignment);
    for (int v : {p.li, p.fi, p.ri, p.sb, p.sa, p.sl, int(p.slmult), int(p.pnBullet), p.ls, p.ilvl})
        h = h * 1000003u ^ size_t(v);
    for (const TabStop &t : p.tabs)
        h = h * 8191u ^ size_t(t.position * 4 + t.type);
    return h;
}

bool Interpreter::holdsNoBodyText(QByteArrayView word)
{
    const Keyword *k = lookup(word);
    return k && k->kind == Kind::Destination && (k->id == Id::SkipDest || k->id == Id::KeepDest || k->data != D(Destination::Text));
}

bool Interpreter::isContentWord(QByteArrayView word)
{
    const Keyword *k = lookup(word);
    return k
           && (k->kind == Kind::Symbol || k->id == Id::Par || k->id == Id::Line || k->id == Id::NestCell || k->id == Id::U
               || k->id == Id::Page || k->id == Id::Sect);
}

Interpreter::Interpreter(DocumentBuilder &builder) : m_builder(builder)
{
    m_stack.reserve(64);
    m_stack.emplace_back(); // outside every group
}

Interpreter::~Interpreter() = default;

void Interpreter::run(QByteArrayView data, const Progress &progress)
{
    Tokenizer tok(data);
    m_data = data;
    // Bytes between two reports of progress.
    constexpr qsizetype kReportEvery = 256 * 1024;
    qsizetype nextReport = kReportEvery;
    while (!m_done) {
        m_tokenStart = tok.offset();
        if (m_tokenStart >= nextReport) {
            report(progress, m_tokenStart, data.size());
            nextReport = m_tokenStart + kReportEvery;
        }
        const Token t = tok.next();
        if (t.type == Token::End)
            break;
        m_offset = tok.offset();
        if (t.type == Token::GroupStart)
            m_groupOffset = m_offset - 1;

        if (m_stack.size() == 1 && t.type != Token::GroupStart)
            continue; // nothing before the document's group

        if (m_skipDepth > 0) {
            if (t.type == Token::GroupStart) {
                ++m_skipDepth;
            } else if (t.type == Token::GroupEnd) {
                if (--m_skipDepth == 0) {
                    keptGroupEnd();
                    popGroup(); // the group that started the skipping
                }
            } else if (t.type == Token::Word && t.name == "bin" && t.hasParam) {
                tok.skipBytes(t.param);
            }
            continue;
        }

        if (m_pendingPair && !mayStartPairFallback(t))
            flushPair();

        QByteArrayView text = t.name;
        if (t.type != Token::HexByte && !m_hex.isEmpty()) {
            // Writers escape a double-byte character's lead byte but may leave
            // a printable trail byte as it is ("\'83e" for one character).
            if (t.type == Token::Text && m_ucSkip == 0 && endsInLeadByte()) {
                m_hex.append(text.front());
                text = text.sliced(1);
            }
            flushHex();
        }
        if (m_sectionWords) {
            // The section's properties: the words after \sect that the
            // reader does not know, up to anything else.
            if (t.type == Token::Word && m_ucSkip == 0 && (t.name == "sectd" || !lookup(t.name))) {
                if (m_section.size() < 4096) {
                    m_section.append('\\').append(t.name);
                    if (t.hasParam)
                        m_section.append(QByteArray::number(t.param));
                }
                continue;
            }
            if (t.type != Token::GroupEnd) // "\\sect }\\sectd ..." as Word writes it
                m_sectionWords = false;
        }
        const bool groupStart = m_groupStart;
        m_groupStart = false;
        const bool star = m_star;
        m_star = false;

        switch (t.type) {
        case Token::GroupStart:
            m_ucSkip = 0;
            pushGroup();
            break;
        case Token::GroupEnd:
            m_ucSkip = 0;
            popGroup();
            break;
        case Token::HexByte:
            if (m_ucSkip > 0) {
                --m_ucSkip;
                break;
            }
            m_hex.append(static_cast<char>(t.byte));
            break;
        case Token::Text:
            textBytes(text);
            break;
        case Token::Symbol:
            if (t.symbol == '*' && groupStart) {
                m_star = true;
                m_groupStart = true; // the destination word still counts as the group's first
                break;
            }
            if (m_ucSkip > 0) {
                --m_ucSkip;
                break;
            }
            symbol(t.symbol);
            break;
        case Token::Word: {
            if (t.name == "bin") {
                // Binary data is never text; skip it by its count, bounded by the data.
                if (m_ucSkip > 0)
                    --m_ucSkip;
                if (t.hasParam && top().dest == Destination::Pict) {
                    m_pict.data.append(tok.takeBytes(t.param));
                    m_pict.pendingNibble = -1;
                } else if (t.hasParam) {
                    tok.skipBytes(t.param);
                }
                m_offset = tok.offset();
                break;
            }
            if (m_ucSkip > 0) {
                --m_ucSkip;
                break;
            }
            if (star) {
                const Keyword *k = lookup(t.name);
                if (!k || k->kind != Kind::Destination) {
                    enterSkip();
                    break;
                }
            }
            word(t);
            break;
        }
        case Token::End:
            break;
        }
    }
    if (!m_hex.isEmpty())
        flushHex();
    if (!m_hidden.isEmpty()) {
        // Hidden text in a field cut off before it showed anything: the
        // field is dropped (its group never ends), not the text.
        const int field = top().chr.field;
        int shown = field;
        while (shown > 0 && !m_fields[size_t(shown - 1)].content)
            shown = m_fields[size_t(shown - 1)].outer;
        top().chr.field = shown;
        flushHidden();
        top().chr.field = field;
    }
    if (m_shpPict.image) // a file cut off in the picture's group
        addImage(*std::exchange(m_shpPict, ShpPict()).image);
    if (m_pendingPair)
        flushPair();
    resolveListText();
    closeTables(0);
    if (!m_notes.empty()) {
        appendNotes();
        return;
    }
    const int level = listLevel(top().para);
    m_builder.finish(withBreak(blockFormat(top().para, level)), level, currentCharFormat(), numberFormat(top().para));
}

void Interpreter::pushGroup()
{
    if (static_cast<int>(m_stack.size()) > kMaxDepth) {
        // Far deeper than any writer nests: the group's text is read with the
        // state of the deepest saved group, and nothing is saved for it.
        ++m_overflow;
        m_groupStart = true;
        return;
    }
    GroupState s = m_stack.back();
    m_stack.push_back(s);
    m_groupStart = true;
}

void Interpreter::popGroup()
{
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    if (m_stack.size() <= 2) {
        // The document's own group is closed; its state formats the last
        // paragraph. Whatever follows is not part of the document.
        m_done = true;
        return;
    }
    if (m_shpPict.depth == int(m_stack.size()))
        shpPictEnd();
    if (!m_hidden.isEmpty()) {
        // Hidden text at the end of a field's result stays in the result
        // (unless the field shows nothing: it is then kept whole, with it).
        const int field = m_stack.back().chr.field;
        if (field > 0 && field != m_stack[m_stack.size() - 2].chr.field && m_fields[size_t(field - 1)].content)
            flushHidden();
    }
    const GroupState inner = m_stack.back();
    m_stack.pop_back();
    GroupState &outer = m_stack.back();
    if (inner.fieldGroup != outer.fieldGroup)
        fieldEnd(inner.fieldGroup);
    if (inner.dest != outer.dest) {
        switch (inner.dest) {
        case Destination::Pn:
            outer.para.pnBullet = m_pnBullet;
            break;
        case Destination::ListText:
            m_listTextPending = !m_listText.isEmpty();
            break;
        case Destination::Note:
            if (outer.dest != Destination::Skip) // not the result of a field in the note
                noteEnd(inner);
            break;
        case Destination::Pict:
            if (!inner.chr.hidden)
                pictEnd(outer.dest);
            break;
        case Destination::FontTable:
            // A name the table ends in without its ';' has no blanks
            // around it either.
            for (Font &font : m_fonts)
                if (!font.nameDone)
                    font.name = font.name.trimmed();
            invalidateFormats();
            break;
        case Destination::ColorTable:
            invalidateFormats();
            break;
        default:
            break;
        }
    }
}

void Interpreter::enterSkip()
{
    m_skipDepth = 1;
}

void Interpreter::destination(Destination d)
{
    if (m_stack.size() <= 2 && d != Destination::Text) {
        // A destination word right in the document group (not in a group of
        // its own) would swallow the whole document: ignore it.
        return;
    }
    if (m_overflow > 0) {
        // No state of its own to hold the destination: drop the group.
        if (d != Destination::Text)
            enterSkip();
        return;
    }
    GroupState &s = top();
    if (s.dest == Destination::Pict || s.dest == Destination::Skip) {
        // A picture holds no text: whatever is in it is kept with the picture.
        // So does a field's instruction: a table or text in it is its own
        // (it is written back as read, and would act again on each reading).
        enterSkip();
        return;
    }
    switch (d) {
    case Destination::Text:
        if (s.dest != Destination::Text)
            return; // a field result or picture group inside a note (a font table, ...) stays in it
        break;
    case Destination::Note:
        if (s.dest != Destination::Text) {
            enterSkip(); // a note inside a note or outside the text
            return;
        }
        noteStart();
        break;
    case Destination::Pict:
        if (!isBody(s.dest)) {
            enterSkip();
            return;
        }
        m_pict = Pict();
        m_pict.start = m_groupOffset;
        if (!onlyGroupOpening(m_data.sliced(m_groupOffset + 1, m_tokenStart - m_groupOffset - 1))) {
            // Text or words before \pict in its group belong to the text around
            // the picture: the picture's group starts at \pict.
            m_pict.start = m_tokenStart;
            m_pict.openBrace = true;
        }
        break;
    case Destination::Pn:
        m_pnBullet = false;
        break;
    case Destination::LevelText:
        if (s.dest != Destination::ListTable || m_lists.empty() || m_lists.back().levels.empty()) {
            enterSkip();
            return;
        }
        m_lists.back().levels.back().text.clear();
        break;
    case Destination::ListText:
        if (s.dest != Destination::ListText) {
            m_listText.clear();
            m_listTextPending = false;
        }
        break;
    case Destination::FontTable:
        m_currentFont = -1;
        dropCodePageCache();
        break;
    case Destination::ColorTable:
        m_colors.clear();
        m_pendingColor = ColorEntry();
        break;
    default:
        break;
    }
    s.dest = d;
}

void Interpreter::word(const Token &t)
{
    const Keyword *k = lookup(t.name);
    // A field's instruction is written back as read: a format, paragraph or
    // table word in it would act again on each reading, and its result goes
    // on from the state before the field. Its groups are its own (see
    // destination()); \uc and \u only skip the instruction's text.
    if (top().dest == Destination::Skip && (!k || (k->kind != Kind::Destination && k->id != Id::Uc && k->id != Id::U)))
        return;
    if (tableWord(t))
        return;
    if (!k)
        return; // unknown words are skipped
    GroupState &s = top();
    const bool on = !t.hasParam || t.param != 0;
    const int value = t.hasParam ? t.param : k->data;

    switch (k->kind) {
    case Kind::Destination:
        if (k->id == Id::SkipDest) {
            if (m_stack.size() > 2)
                enterSkip();
            return;
        }
        if (k->id == Id::NestTableProps) {
            // A nested row's definition, ended by its \nestrow: the row ends
            // here (its definition was looked up when it started), and the
            // definition is no part of the outer table's.
            if (m_stack.size() > 2) {
                m_scanFrom = m_groupOffset;
                rowWord(true);
                m_scanFrom = -1;
                enterSkip();
            }
            return;
        }
        if (k->id == Id::KeepDest) {
            if (m_stack.size() > 2) {
                enterSkip();
                if (isBody(s.dest)) {
                    keepGroup(static_cast<docformat::KeptKind>(k->data));
                    // The older readers' form of the picture just shown goes
                    // with it (and is not shown).
                    if (m_pendingPair && t.name == m_pendingPair->follower)
                        m_keep->toPair = true;
                }
            }
            return;
        }
        if (k->id == Id::ShpPict && isBody(s.dest) && m_stack.size() > 2 && m_overflow == 0 && m_shpPict.depth == 0
            && onlyGroupOpening(m_data.sliced(m_groupOffset + 1, m_tokenStart - m_groupOffset - 1)))
            m_shpPict = ShpPict{int(m_stack.size()), m_groupOffset, std::nullopt, m_emitted};
        if (k->id == Id::Field) {
            fieldStart();
            return;
        }
        if (k->id == Id::FldRslt && !fieldResult())
            return;
        destination(static_cast<Destination>(k->data));
        return;
    case Kind::Symbol:
        if (isBody(s.dest) || s.dest == Destination::ListText)
            emitSpecial(static_cast<char32_t>(k->data));
        return;
    default:
        break;
    }

    // A picture's words are its own: the document's code page, fonts or
    // paragraphs named in one would act again each time it is read back.
    if (s.dest == Destination::Pict && !(k->id >= Id::PictType && k->id <= Id::PicScaleY) && k->id != Id::Hidden)
        return;
    // So are a picture pair's, when it is written back whole, and a
    // field's result's (its languages too): the whole field is written back
    // when it shows nothing.
    const bool documentWord = k->id == Id::Ansi || k->id == Id::Mac || k->id == Id::Pc || k->id == Id::Pca
                              || k->id == Id::AnsiCpg || k->id == Id::Deff;
    if (documentWord && m_shpPict.depth > 0)
        return;
    if (s.fieldGroup > 0 && (documentWord || k->id == Id::DefLang || k->id == Id::DefLangFe))
        return;

    switch (k->id) {
    case Id::Ansi:
    case Id::Mac:
    case Id::Pc:
    case Id::Pca:
    case Id::AnsiCpg:
    case Id::FCharset:
    case Id::Cpg:
    case Id::Font:
        dropCodePageCache();
        break;
    default:
        break;
    }

    switch (k->id) {
    case Id::Ansi: m_docCodePage = m_charsetCodePage = 1252; break;
    case Id::Mac: m_docCodePage = m_charsetCodePage = 10000; break;
    case Id::Pc: m_docCodePage = m_charsetCodePage = 437; break;
    case Id::Pca: m_docCodePage = m_charsetCodePage = 850; break;
    case Id::AnsiCpg:
        if (value > 0 && value < 65536)
            m_docCodePage = value;
        break;
    case Id::Deff:
        m_deff = value;
        if (m_stack.size() <= 2)
            s.chr.font = value;
        break;
    case Id::Uc: s.uc = qBound(0, value, 1 << 20); break;
    case Id::U:
        // A signed 16-bit number: negative values stand for the upper half.
        // Anything beyond is no character, and its fallback text stands.
        if (value >= -32768 && value <= 65535) {
            char32_t c = static_cast<char32_t>(value < 0 ? value + 65536 : value);
            if (c < 0x20 && c != 0x0A && c != 0x0D) {
                // A control character named by number is that character (our
                // writer writes them so); LF and CR are handled as before.
                if (isBody(s.dest)) {
                    const char16_t one = static_cast<char16_t>(c);
                    emitText(QStringView(&one, 1));
                }
            } else {
                // Writers give a symbol font's glyphs as private-use characters
                // (U+F061 for the Symbol font's alpha); this font's are known.
                if (c >= 0xF000 && c <= 0xF0FF && isBody(s.dest)
                    && codePage() == codepages::kSymbolFontCodePage)
                    c = codepages::decodeByte(static_cast<unsigned char>(c - 0xF000), codepages::kSymbolFontCodePage).unicode();
                emitSpecial(c);
            }
            m_ucSkip = s.uc;
        }
        break;

    case Id::FCharset:
        if (s.dest == Destination::FontTable && m_fonts.contains(m_currentFont)) {
            Font &f = m_fonts[m_currentFont];
            f.charset = value;
            if (value != 0 && value != 1)
                f.codePage = codepages::codePageForCharset(value);
        }
        break;
    case Id::Cpg:
        if (s.dest == Destination::FontTable && m_fonts.contains(m_currentFont) && value > 0 && value < 65536)
            m_fonts[m_currentFont].codePage = value;
        break;
    case Id::Red:
    case Id::Green:
    case Id::Blue:
        if (s.dest == Destination::ColorTable) {
            QColor &c = m_pendingColor.color;
            if (m_pendingColor.automatic) {
                c = QColor(0, 0, 0);
                m_pendingColor.automatic = false;
            }
            const int v = qBound(0, value, 255);
            if (k->id == Id::Red)
                c.setRed(v);
            else if (k->id == Id::Green)
                c.setGreen(v);
            else
                c.setBlue(v);
        }
        break;
    case Id::List:
        if (s.dest == Destination::ListTable && m_lists.size() < 100000)
            m_lists.emplace_back();
        break;
    case Id::ListLevel:
        if (s.dest == Destination::ListTable && !m_lists.empty() && m_lists.back().levelNfc.size() < 16) {
            m_lists.back().levelNfc.push_back(0);
            m_lists.back().levels.emplace_back();
        }
        break;
    case Id::LevelNfc:
        if (s.dest == Destination::ListTable && !m_lists.empty() && !m_lists.back().levelNfc.empty()) {
            m_lists.back().levelNfc.back() = value;
            m_lists.back().levels.back().nfc = value;
        }
        break;
    case Id::LevelStart:
        if (s.dest == Destination::ListTable && !m_lists.empty() && !m_lists.back().levels.empty())
            m_lists.back().levels.back().start = qBound(0, value, 32767);
        break;
    case Id::ListId:
        if (s.dest == Destination::ListTable && !m_lists.empty()) {
            m_lists.back().id = value;
            if (!m_listById.contains(value))
                m_listById.insert(value, static_cast<int>(m_lists.size() - 1));
        }
        else if (s.dest == Destination::ListOverrideTable) {
            m_overrideListId = value;
            if (m_overrideLs > 0) // \ls came first
                m_overrides.insert(m_overrideLs, value);
        }
        break;
    case Id::ListOverride:
        if (s.dest == Destination::ListOverrideTable)
            m_overrideListId = m_overrideLs = 0;
        break;

    case Id::PnBullet:
        if (s.dest == Destination::Pn)
            m_pnBullet = true;
        break;
    case Id::PnNumbered:
        if (s.dest == Destination::Pn)
            m_pnBullet = false;
        break;

    case Id::Plain: {
        const int field = s.chr.field; // the text is still the field's result
        s.chr = CharState();
        s.chr.font = m_deff;
        s.chr.lang = m_deflang;
        s.chr.langfe = m_deflangfe;
        s.chr.field = field;
        break;
    }
    case Id::Bold: s.chr.bold = on; break;
    case Id::Italic: s.chr.italic = on; break;
    case Id::Underline: s.chr.underline = on; break;
    case Id::UnderlineNone: s.chr.underline = false; break;
    case Id::Strike: s.chr.strike = on; break;
    case Id::Hidden: s.chr.hidden = on; break;
    case Id::Lang:
        if (value >= 0 && value < 65536)
            s.chr.lang = value;
        break;
    case Id::LangFe:
        if (value >= 0 && value < 65536)
            s.chr.langfe = value;
        break;
    case Id::NoProof: s.chr.noproof = on; break;
    // The document's languages: those of text that names none.
    case Id::DefLang:
        if (value >= 0 && value < 65536) {
            m_deflang = value;
            if (m_stack.size() <= 2)
                s.chr.lang = value;
        }
        break;
    case Id::DefLangFe:
        if (value >= 0 && value < 65536) {
            m_deflangfe = value;
            if (m_stack.size() <= 2)
                s.chr.langfe = value;
        }
        break;
    case Id::Font:
        if (s.dest == Destination::FontTable) {
            m_currentFont = value;
            m_fonts[value] = Font();
        } else {
            s.chr.font = value;
        }
        break;
    case Id::FontSize:
        s.chr.halfPoints = value >= docformat::kMinRtfHalfPoints ? qMin(value, docformat::kMaxRtfHalfPoints) : 24;
        break;
    case Id::ColorFg: s.chr.color = value; break;

    case Id::Pard: {
        s.para = ParaState();
        m_tabType = 0;
        m_inRowDef = false;
        break;
    }
    case Id::AlignLeft: s.para.alignment = ParaFormat::Left; break;
    case Id::AlignCenter: s.para.alignment = ParaFormat::Center; break;
    case Id::AlignRight: s.para.alignment = ParaFormat::Right; break;
    case Id::AlignJustify: s.para.alignment = ParaFormat::Justify; break;
    case Id::Fi: s.para.fi = qBound(-kMaxIndent, value, kMaxIndent); break;
    case Id::Li: s.para.li = qBound(-kMaxIndent, value, kMaxIndent); break;
    case Id::Ri: s.para.ri = qBound(-kMaxIndent, value, kMaxIndent); break;
    case Id::Ls:
        if (s.dest == Destination::ListOverrideTable) {
            m_overrideLs = value;
            if (m_overrides.size() < 100000)
                m_overrides.insert(value, m_overrideListId);
        } else {
            s.para.ls = value;
        }
        break;
    case Id::Ilvl: s.para.ilvl = qBound(0, value, 15); break;
    case Id::Sb: s.para.sb = qBound(0, value, kMaxIndent); break;
    case Id::Sa: s.para.sa = qBound(0, value, kMaxIndent); break;
    case Id::Sl: s.para.sl = qBound(-kMaxIndent, value, kMaxIndent); break;
    case Id::SlMult: s.para.slmult = value == 1; break;
    case Id::TabKind: m_tabType = k->data; break;
    case Id::Tx:
        if (s.para.tabs.size() < kMaxTabs && value > 0 && value <= kMaxIndent) {
            TabStop tab{value, std::exchange(m_tabType, 0)};
            auto at = std::lower_bound(s.para.tabs.begin(), s.para.tabs.end(), tab,
                                       [](const TabStop &a, const TabStop &b) { return a.position < b.position; });
            if (at != s.para.tabs.end() && at->position == value)
                *at = tab;
            else
                s.para.tabs.insert(at, tab);
        }
        m_tabType = 0;
        break;
    case Id::FootnoteMark:
        if (isBody(s.dest))
            footnoteMark();
        break;
    case Id::NoteAlt:
        if (s.dest == Destination::Note && m_currentNote > 0)
            m_noteKinds.insert(m_currentNote, 2);
        break;
    case Id::PictType:
    case Id::PicW:
    case Id::PicH:
    case Id::PicWGoal:
    case Id::PicHGoal:
    case Id::PicScaleX:
    case Id::PicScaleY:
        if (s.dest == Destination::Pict)
            pictWord(k->id, k->id == Id::PictType ? k->data : value);
        break;

    case Id::Par:
    case Id::Line:
        if (isBody(s.dest))
            paragraphEnd();
        break;
    case Id::Page:
    case Id::Sect:
        if (s.dest == Destination::Text)
            breakBefore(k->id == Id::Sect);
        else if (isBody(s.dest))
            paragraphEnd();
        break;
    case Id::Cell:
    case Id::NestCell:
        cellWord(k->id == Id::NestCell);
        break;
    case Id::Row:
    case Id::NestRow:
        rowWord(k->id == Id::NestRow);
        break;
    default:
        break;
    }
}

void Interpreter::symbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        emitSpecial(static_cast<char32_t>(c));
        break;
    case '~': emitSpecial(0x00A0); break;
    case '-': emitSpecial(0x00AD); break;
    case '_': emitSpecial(0x2011); break;
    default: break; // \* elsewhere, \| \: and the rest carry no text
    }
}

/// The code page a font's text is in: its own (\cpg, \fcharset) when it
/// has one; 0 when it follows the document.
int Interpreter::fontCodePage(int font) const
{
    auto it = m_fonts.constFind(font);
    if (it == m_fonts.constEnd())
        return 0;
    if (it->codePage == codepages::kSymbolCodePage && it->name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
        return codepages::kSymbolFontCodePage;
    return it->codePage;
}

/// The code page of text here. A code page this system cannot decode falls
/// back as RTF says: a font's to the document's (\ansicpg), that to the
/// character set's (\ansi, \mac, \pc, \pca).
int Interpreter::codePage() const
{
    const GroupState &s = m_stack.back();
    const bool fontTable = s.dest == Destination::FontTable;
    const int font = fontTable ? m_currentFont : s.chr.font;
    if (font == m_cacheFont && fontTable == m_cacheFontTable)
        return m_cacheCodePage;
    m_cacheFont = font;
    m_cacheFontTable = fontTable;
    m_cacheCodePage = resolveCodePage();
    return m_cacheCodePage;
}

int Interpreter::resolveCodePage() const
{
    const GroupState &s = m_stack.back();
    if (s.dest == Destination::FontTable) {
        // Font names are text, not symbols.
        const int cp = fontCodePage(m_currentFont);
        if (cp > 0 && cp != codepages::kSymbolCodePage && cp != codepages::kSymbolFontCodePage
            && codepages::isSupported(cp))
            return cp;
    } else if (const int cp = fontCodePage(s.chr.font); cp > 0 && codepages::isSupported(cp)) {
        return cp;
    }
    if (codepages::isSupported(m_docCodePage))
        return m_docCodePage;
    return codepages::isSupported(m_charsetCodePage) ? m_charsetCodePage : 1252;
}

bool Interpreter::isMultiByte(int cp) const
{
    return codepages::isMultiByte(cp);
}

/// A run of bytes in code page `cp`: multi-byte code pages decode the run as
/// a whole, single-byte ones byte by byte from the cached table.
QString Interpreter::decodeRun(QByteArrayView bytes, int cp) const
{
    if (isMultiByte(cp))
        return codepages::decode(bytes, cp);
    QString s(bytes.size(), Qt::Uninitialized);
    QChar *out = s.data();
    for (char c : bytes)
        *out++ = codepages::decodeByte(static_cast<unsigned char>(c), cp);
    return s;
}

bool Interpreter::endsInLeadByte() const
{
    const int cp = codePage();
    if (!isMultiByte(cp))
        return false;
    auto isLead = [cp](unsigned char b) {
        switch (cp) {
        case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
        default: return b >= 0x81 && b <= 0xFE;
        }
    };
    qsizetype i = 0;
    const qsizetype n = m_hex.size();
    while (i < n)
        i += isLead(static_cast<unsigned char>(m_hex[i])) ? 2 : 1;
    return i > n;
}

void Interpreter::textBytes(QByteArrayView bytes)
{
    if (m_ucSkip > 0) {
        const qsizetype n = qMin<qsizetype>(m_ucSkip, bytes.size());
        m_ucSkip -= static_cast<int>(n);
        bytes = bytes.sliced(n);
    }
    if (bytes.isEmpty())
        return;
    const Destination d = top().dest;
    if (d == Destination::Pict) {
        pictText(bytes);
        return;
    }
    if (d == Destination::Skip || d == Destination::ListTable || d == Destination::ListOverrideTable
        || d == Destination::Pn)
        return;
    if (d == Destination::ColorTable) {
        for (char c : bytes)
            if (c == ';') {
                if (m_colors.size() < 100000)
                    m_colors.push_back(m_pendingColor);
                m_pendingColor = ColorEntry();
            }
        return;
    }
    const int cp = codePage();
    if (d == Destination::LevelText) {
        levelText(decodeRun(bytes, cp));
        return;
    }
    if (isAscii(bytes) && cp != codepages::kSymbolCodePage && cp != codepages::kSymbolFontCodePage) {
        emitLatin1(bytes);
        return;
    }
    emitText(decodeRun(bytes, cp));
}

void Interpreter::flushHex()
{
    const QByteArray bytes = std::exchange(m_hex, QByteArray());
    if (top().dest == Destination::LevelText) {
        // The level numbers are bytes 0 to 8: kept as they are.
        levelText(decodeRun(bytes, codePage()));
        return;
    }
    emitDecoded(decodeRun(bytes, codePage()));
}

void Interpreter::emitDecoded(QStringView s)
{
    for (QChar c : s)
        emitSpecial(c.unicode());
}

/// One character from an escape (\'hh, \uN, a symbol word). Characters that
/// would break the document's structure become paragraph breaks or go.
void Interpreter::emitSpecial(char32_t c)
{
    const Destination d = top().dest;
    // A CR from an escape is a control character that goes, as it always
    // went; every other line break ends the paragraph.
    if (textchars::isLineBreak(c) && c != u'\r') {
        if (isBody(d))
            paragraphEnd();
        return;
    }
    if (textchars::isDropped(c) || c == u'\r')
        return;
    if (c > 0xFFFF) {
        const char16_t pair[2] = {QChar::highSurrogate(c), QChar::lowSurrogate(c)};
        emitText(QStringView(pair, 2));
        return;
    }
    const char16_t one = static_cast<char16_t>(c);
    emitText(QStringView(&one, 1));
}

void Interpreter::beforeBodyText(int level)
{
    tableContext(true, level);
    resolveListText();
    while (m_pendingTabs > 0) {
        --m_pendingTabs;
        m_builder.addChar(QLatin1Char('\t'), currentCharFormat());
    }
}

void Interpreter::emitText(QStringView s)
{
    GroupState &st = top();
    switch (st.dest) {
    case Destination::Text:
    case Destination::Note:
        if (st.chr.hidden) {
            if (st.dest == Destination::Text)
                m_hidden.append(s);
            return;
        }
        addText(s, currentCharFormat());
        return;
    case Destination::LevelText:
        levelText(s);
        return;
    case Destination::ListText:
        if (m_listText.size() < 256)
            m_listText.append(s);
        m_listTextChar = st.chr;
        return;
    case Destination::FontTable: {
        dropCodePageCache(); // a font's name decides whether it is the Symbol font
        auto it = m_fonts.find(m_currentFont);
        if (it == m_fonts.end() || it->nameDone)
            return;
        const qsizetype semi = s.indexOf(QLatin1Char(';'));
        if (it->name.size() < 256)
            it->name.append(semi < 0 ? s : s.left(semi));
        if (semi >= 0) {
            it->nameDone = true;
            it->name = it->name.trimmed();
        }
        return;
    }
    default:
        return;
    }
}

void Interpreter::emitLatin1(QByteArrayView s)
{
    GroupState &st = top();
    if (st.dest == Destination::Text) {
        if (st.chr.hidden) {
            m_hidden.append(QLatin1StringView(s));
            return;
        }
        releaseShpPict();
        flushHidden();
        ++m_emitted;
        markFieldContent();
        beforeBodyText();
        m_builder.addLatin1(QLatin1StringView(s), currentCharFormat());
        return;
    }
    if (st.dest == Destination::Note) {
        if (!st.chr.hidden)
            addText(QString::fromLatin1(s), currentCharFormat());
        return;
    }
    emitText(QString::fromLatin1(s));
}

void Interpreter::breakBefore(bool section)
{
    // Right after a table's row nothing is pending: the break goes before
    // the paragraph that follows.
    const bool afterRow = m_table.open && m_table.rowDone;
    if (!afterRow && (!m_builder.paragraphEmpty() || m_listTextPending || m_pendingTabs > 0))
        paragraphEnd();
    if (section) {
        m_sectionPending = true;
        m_sectionWords = true;
        m_section = QByteArrayLiteral("\\sect");
    } else {
        m_pageBreakPending = true;
    }
}

QTextBlockFormat Interpreter::withBreak(const QTextBlockFormat &block)
{
    QTextBlockFormat b = block;
    if (std::exchange(m_pageBreakPending, false))
        b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (std::exchange(m_sectionPending, false)) {
        b.setProperty(docformat::kSectionBreak, m_section);
        m_sectionWords = false;
    }
    return b;
}

void Interpreter::paragraphEnd()
{
    flushHidden();
    releaseShpPict();
    ++m_emitted;
    markFieldContent();
    const int level = bulletLevel(top().para);
    if (top().dest == Destination::Note) {
        if (m_noteMarkOwed)
            noteOwedMark();
        resolveListText();
        NoteItem item;
        item.kind = NoteItem::Paragraph;
        item.blockFormat = blockFormat(top().para, level);
        item.bulletLevel = level;
        item.charFormat = *currentCharFormat();
        item.note = m_currentNote;
        m_notes.push_back(std::move(item));
        m_noteParaOpen = false;
        m_noteParEnded = true;
        return;
    }
    beforeBodyText();
    const int listed = listLevel(top().para);
    if (m_pageBreakPending || m_sectionPending)
        m_builder.endParagraph(withBreak(blockFormat(top().para, listed)), listed, currentCharFormat(),
                               numberFormat(top().para));
    else
        m_builder.endParagraph(blockFormat(top().para, listed), listed, currentCharFormat(), numberFormat(top().para));
}

/// Text of the document or of a note.
void Interpreter::addText(QStringView s, const QTextCharFormat *format)
{
    flushHidden();
    releaseShpPict();
    ++m_emitted;
    markFieldContent();
    if (top().dest != Destination::Note) {
        beforeBodyText();
        m_builder.addText(s, format);
        return;
    }
    if (m_noteMarkOwed) {
        noteOwedMark();
        if (format == &m_markFormat)
            format = currentCharFormat();
    }
    resolveListText();
    m_noteParaOpen = true;
    m_noteParEnded = false;
    if (!m_notes.empty() && m_notes.back().kind == NoteItem::Text && m_notes.back().source == format) {
        m_notes.back().text.append(s);
        return;
    }
    NoteItem item;
    item.text = s.toString();
    item.charFormat = *format;
    item.source = format;
    item.note = m_currentNote;
    m_notes.push_back(std::move(item));
}

void Interpreter::addImage(const QTextImageFormat &picture)
{
    flushHidden();
    releaseShpPict();
    ++m_emitted;
    QTextImageFormat image = picture;
    if (top().chr.field > 0) {
        markFieldContent();
        applyField(image, top().chr.field);
    }
    if (top().dest != Destination::Note) {
        beforeBodyText();
        m_builder.addImage(image);
        return;
    }
    if (m_noteMarkOwed)
        noteOwedMark();
    resolveListText();
    m_noteParaOpen = true;
    m_noteParEnded = false;
    NoteItem item;
    item.kind = NoteItem::Image;
    item.charFormat = image;
    item.note = m_currentNote;
    m_notes.push_back(std::move(item));
}

void Interpreter::keepGroup(docformat::KeptKind kind)
{
    m_keep = Keep{m_groupOffset, kind};
    if (!onlyGroupOpening(m_data.sliced(m_groupOffset + 1, m_tokenStart - m_groupOffset - 1))) {
        // What comes before the word in its group is in the text already:
        // the kept group starts at the word.
        m_keep->start = m_tokenStart;
        m_keep->openBrace = true;
    }
}

void Interpreter::keptGroupEnd()
{
    if (!m_keep)
        return;
    const Keep keep = *std::exchange(m_keep, std::nullopt);
    if (keep.start < 0 || keep.start >= m_offset)
        return;
    qsizetype start = keep.start;
    bool openBrace = keep.openBrace;
    if (keep.toPair && m_pendingPair && m_pendingPair->start >= 0) {
        // A shape and its result for older readers, one after the other:
        // one part of the text.
        start = m_pendingPair->start;
        openBrace = m_pendingPair->openBrace;
        m_pendingPair.reset();
    } else if (keep.toPair && m_pendingPair) {
        QTextImageFormat image = m_pendingPair->image;
        QByteArray raw = image.property(docformat::kPictureRtf).toByteArray();
        raw.append(m_data.sliced(m_pendingPair->end, m_offset - m_pendingPair->end));
        image.setProperty(docformat::kPictureRtf, raw);
        m_pendingPair.reset();
        addImage(image);
        return;
    }
    QByteArray owned;
    if (openBrace)
        owned = '{' + m_data.sliced(start, m_offset - start).toByteArray();
    if (keep.hidden)
        owned = "{\\v " + (openBrace ? owned : m_data.sliced(start, m_offset - start).toByteArray()) + '}';
    const QByteArrayView group = openBrace || keep.hidden ? QByteArrayView(owned) : m_data.sliced(start, m_offset - start);
    const QStringList tables = keptTables(group);
    // A shape's result for older readers may follow it as a group of its own.
    const bool mayHaveResult = keep.kind == docformat::KeptKind::Shape && start == keep.start
                               && !group.startsWith("{\\shprslt");
    if (keep.kind == docformat::KeptKind::Shape || keep.kind == docformat::KeptKind::Object) {
        if (std::optional<QTextImageFormat> image = keptPicture(group)) {
            image->setProperty(docformat::kKeptKind, int(keep.kind));
            image->setProperty(docformat::kPictureRtf, group.toByteArray());
            if (!tables.isEmpty())
                image->setProperty(docformat::kKeptTables, tables);
            if (mayHaveResult)
                m_pendingPair = PendingPair{*image, m_offset, start, "shprslt", openBrace};
            else
                addImage(*image);
            return;
        }
    }
    QTextImageFormat image = anchorImage(keep.kind, group.toByteArray());
    if (!tables.isEmpty())
        image.setProperty(docformat::kKeptTables, tables);
    if (mayHaveResult)
        m_pendingPair = PendingPair{image, m_offset, start, "shprslt", openBrace};
    else
        addImage(image);
}

QTextImageFormat Interpreter::anchorImage(docformat::KeptKind kind, const QByteArray &raw)
{
    // One character that stands for the group; it shows nothing.
    if (m_anchorName.isEmpty()) {
        m_anchorName = QStringLiteral("velkor-kept:anchor");
        QImage anchor(1, 1, QImage::Format_ARGB32);
        anchor.fill(Qt::transparent);
        m_builder.document()->addResource(QTextDocument::ImageResource, QUrl(m_anchorName), anchor);
    }
    QTextImageFormat image;
    image.setName(m_anchorName);
    image.setWidth(1);
    image.setHeight(1);
    image.setProperty(docformat::kKeptKind, int(kind));
    image.setProperty(docformat::kPictureRtf, raw);
    return image;
}

void Interpreter::flushHidden()
{
    if (m_hidden.isEmpty())
        return;
    // Hidden text is kept as one character that shows nothing and is written
    // back as the hidden text (without its character format).
    const QString text = std::exchange(m_hidden, QString());
    QByteArray raw = "{\\v ";
    raw.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            raw.append('\\').append(char(u));
        else if (u == '\t')
            raw.append("\\tab ");
        else if (u >= 0x20 && u < 0x80)
            raw.append(char(u));
        else
            raw.append("\\u").append(QByteArray::number(int(qint16(u)))).append("\\'3f");
    }
    raw.append('}');
    addImage(anchorImage(docformat::KeptKind::Other, raw));
}

QStringList Interpreter::keptTables(QByteArrayView group) const
{
    QStringList entries;
    QSet<int> fonts, colors;
    // A font or colour the file does not have (yet) is none: a font without
    // a name (the default one where the group is written), an automatic
    // colour. Left as it is, its number would name another one of the saved
    // file's.
    forEachTableRef(group, [&](TableRef kind, int n) {
        if (kind == TableRef::Font) {
            if (fonts.contains(n))
                return;
            fonts.insert(n);
            const auto it = m_fonts.constFind(n);
            const bool named = it != m_fonts.constEnd() && !it->name.trimmed().isEmpty();
            entries << QStringLiteral("f%1\t%2\t%3").arg(n).arg(named ? it->charset : 0).arg(named ? it->name : QString());
        } else if (n > 0 && !colors.contains(n)) {
            colors.insert(n);
            const bool shown = size_t(n) < m_colors.size() && !m_colors[size_t(n)].automatic;
            entries << QStringLiteral("c%1\t%2").arg(n).arg(shown ? m_colors[size_t(n)].color.name() : QString());
        }
    });
    return entries;
}

bool Interpreter::mayStartPairFallback(const Token &t) const
{
    switch (t.type) {
    case Token::GroupStart: return true;
    case Token::Symbol: return t.symbol == '*' && m_groupStart;
    case Token::Word: return t.name == m_pendingPair->follower && m_groupStart;
    default: return false;
    }
}

void Interpreter::releaseShpPict()
{
    // Text after the picture in its group: the picture comes first, as read.
    if (m_shpPict.image)
        addImage(*std::exchange(m_shpPict.image, std::nullopt));
}

void Interpreter::flushPair()
{
    const QTextImageFormat image = std::exchange(m_pendingPair, std::nullopt)->image;
    addImage(image);
}

void Interpreter::shpPictEnd()
{
    ShpPict sp = std::exchange(m_shpPict, ShpPict());
    if (!sp.image)
        return; // nothing shown in it
    if (m_emitted != sp.emitted) {
        // Text besides the picture: that is in the text already, so the
        // picture stays what it was read as.
        addImage(*sp.image);
        return;
    }
    // The picture is written back as the whole group.
    sp.image->setProperty(docformat::kPictureRtf, m_data.sliced(sp.start, m_offset - sp.start).toByteArray());
    m_pendingPair = PendingPair{*sp.image, m_offset, -1, "nonshppict"};
}

namespace {

/// Where the picture a shape or an object shows is in its group.
struct PictureSearch
{
    struct Level
    {
        qsizetype start = 0;    // its '{'
        QByteArrayView word;    // its destination (first word)
        bool awaitingWord = true;
        bool pib = false;       // inside the value of the shape's picture property
        bool result = false;    // inside \shprslt or \result
        bool fallback = false;  // inside \nonshppict
        bool pibNext = false;   // the last property name in this group was "pib"
        QByteArray name;        // text of an \sn group
    };
    std::pair<qsizetype, qsizetype> pib{-1, -1}, result{-1, -1}, fallback{-1, -1};

    void run(QByteArrayView group)
    {
        Tokenizer tok(group);
        std::vector<Level> stack;
        int pictDepth = 0; // > 0: inside a picture's group
        while (true) {
            const Token t = tok.next();
            if (t.type == Token::End)
                return;
            if (t.type == Token::Word && t.name == "bin") {
                if (t.hasParam)
                    tok.skipBytes(t.param);
                continue;
            }
            if (t.type == Token::GroupStart) {
                Level l;
                if (!stack.empty()) {
                    const Level &up = stack.back();
                    l.pib = up.pib;
                    l.result = up.result;
                    l.fallback = up.fallback;
                }
                l.start = tok.offset() - 1;
                stack.push_back(l);
                if (pictDepth > 0)
                    ++pictDepth;
                continue;
            }
            if (stack.empty())
                continue; // between a shape and its result
            Level &l = stack.back();
            if (t.type == Token::GroupEnd) {
                const Level done = l;
                stack.pop_back();
                if (pictDepth > 0 && --pictDepth == 0) {
                    const std::pair<qsizetype, qsizetype> range{done.start, tok.offset()};
                    if (done.pib && pib.first < 0)
                        pib = range;
                    else if (done.result && !done.fallback && result.first < 0)
                        result = range;
                    else if (done.result && done.fallback && fallback.first < 0)
                        fallback = range;
                    if (pib.first >= 0)
                        return;
                }
                if (done.word == "sn" && !stack.empty())
                    stack.back().pibNext = done.name.trimmed() == "pib";
                continue;
            }
            if (pictDepth > 0)
                continue;
            if (t.type == Token::Text && l.word == "sn" && l.name.size() < 16)
                l.name.append(t.name.data(), t.name.size());
            if (t.type != Token::Word || !l.awaitingWord)
                continue;
            l.awaitingWord = false;
            l.word = t.name;
            const Level *up = stack.size() > 1 ? &stack[stack.size() - 2] : nullptr;
            if (t.name == "sv" && up && up->pibNext)
                l.pib = true;
            else if (t.name == "shprslt" || t.name == "result")
                l.result = true;
            else if (t.name == "nonshppict")
                l.fallback = true;
            else if (t.name == "pict")
                pictDepth = 1;
        }
    }
};

} // namespace

std::optional<QTextImageFormat> Interpreter::keptPicture(QByteArrayView group)
{
    PictureSearch search;
    search.run(group);
    std::pair<qsizetype, qsizetype> range = search.pib;
    if (range.first < 0)
        range = search.result;
    if (range.first < 0)
        range = search.fallback;
    if (range.first < 0)
        return std::nullopt;
    const QByteArrayView pict = group.sliced(range.first, range.second - range.first);
    // The picture's properties and data, as the text reads them.
    m_pict = Pict();
    Tokenizer tok(pict);
    int depth = 0;
    while (true) {
        const Token t = tok.next();
        if (t.type == Token::End)
            break;
        if (t.type == Token::GroupStart) {
            ++depth;
        } else if (t.type == Token::GroupEnd) {
            --depth;
        } else if (t.type == Token::Word && t.name == "bin") {
            if (t.hasParam) {
                if (depth == 1)
                    m_pict.data.append(tok.takeBytes(t.param));
                else
                    tok.skipBytes(t.param);
            }
            m_pict.pendingNibble = -1;
        } else if (depth == 1 && t.type == Token::Word) {
            if (const Keyword *k = lookup(t.name); k && k->id >= Id::PictType && k->id <= Id::PicScaleY)
                pictWord(k->id, k->id == Id::PictType ? k->data : (t.hasParam ? t.param : k->data));
        } else if (depth == 1 && t.type == Token::Text) {
            pictText(t.name);
        }
    }
    QTextImageFormat image = pictImage(pict.toByteArray());
    // A shape's own size, in twips, comes before its picture's.
    const auto value = [&group](const char *word) -> std::optional<int> {
        Tokenizer tok(group);
        while (true) {
            const Token t = tok.next();
            if (t.type == Token::End)
                return std::nullopt;
            if (t.type == Token::Word && t.name == "bin" && t.hasParam)
                tok.skipBytes(t.param);
            else if (t.type == Token::Word && t.hasParam && t.name == word)
                return t.param;
        }
    };
    const auto left = value("shpleft"), right = value("shpright"), top = value("shptop"), bottom = value("shpbottom");
    if (left && right && top && bottom && *right > *left && *bottom > *top) {
        image.setWidth(std::clamp((double(*right) - *left) / 15.0, 1.0, kMaxPicturePx));
        image.setHeight(std::clamp((double(*bottom) - *top) / 15.0, 1.0, kMaxPicturePx));
    }
    return image;
}

/// \field: the group is a field. Its instruction is what comes before its
/// result (\fldrslt); until then nothing in it is text.
void Interpreter::fieldStart()
{
    GroupState &s = top();
    if (m_stack.size() <= 2 || m_overflow > 0 || !isBody(s.dest))
        return; // in the document's group, too deep, or outside the text
    // Only a group that starts with \field is a field: the group is kept
    // whole when the field shows nothing, so nothing of it may be text yet.
    if (m_groupOffset < 0 || m_groupOffset >= m_offset)
        return;
    const QByteArrayView head = m_data.sliced(m_groupOffset, m_offset - m_groupOffset).trimmed();
    if (head != QByteArrayView("{\\field") && head != QByteArrayView("{\\*\\field"))
        return;
    const int level = s.chr.field > 0 ? m_fields[size_t(s.chr.field - 1)].level + 1 : 0;
    if (level >= kMaxFieldLevels)
        return; // its result is read as part of the fields around it
    flushHidden(); // hidden text before the field is no part of it
    Field f;
    f.level = level;
    f.start = m_groupOffset;
    f.instStart = m_offset;
    f.depth = m_stack.size();
    f.outer = s.chr.field;
    f.dest = s.dest;
    f.hidden = m_hidden.size();
    f.inHidden = s.chr.hidden;
    m_fields.push_back(std::move(f));
    s.fieldGroup = int(m_fields.size());
    s.dest = Destination::Skip; // nothing but the result is text
}

/// \fldrslt: the result of the field whose group holds it, when it is a
/// group right inside the field's; its text goes where the field is. False
/// when the destination is set here.
bool Interpreter::fieldResult()
{
    GroupState &s = top();
    if (s.fieldGroup <= 0 || m_overflow > 0)
        return true;
    Field &f = m_fields[size_t(s.fieldGroup - 1)];
    // The result is a group right inside the field's that starts with
    // \fldrslt: then what comes before its '{' is whole groups.
    const bool groupStart = m_groupOffset >= f.instStart && m_groupOffset < m_offset
        && (m_data.sliced(m_groupOffset, m_offset - m_groupOffset).trimmed() == QByteArrayView("{\\fldrslt")
            || m_data.sliced(m_groupOffset, m_offset - m_groupOffset).trimmed() == QByteArrayView("{\\*\\fldrslt"));
    if (!f.result && f.depth + 1 == m_stack.size() && groupStart) {
        f.result = true;
        f.instruction = m_data.sliced(f.instStart, m_groupOffset - f.instStart).toByteArray();
        // A link's result is a link, fields inside it too (the page number
        // of an entry in a table of contents).
        f.target = docformat::linkTarget(f.instruction);
        if (f.target.isEmpty() && f.outer > 0)
            f.target = m_fields[size_t(f.outer - 1)].target;
        s.chr.field = s.fieldGroup;
        s.dest = f.dest;
        return false;
    }
    if (s.chr.field == s.fieldGroup)
        return true; // in the result (or in a picture in it): as anywhere
    if (f.result && s.dest == Destination::Skip) {
        // Another result: more of the field's (whatever of a field's group
        // is text is its result, or the field would be kept and its text
        // written twice).
        s.chr.field = s.fieldGroup;
        s.dest = f.dest;
        return false;
    }
    // Anything else is part of the instruction, however deep in it (a
    // destination in it does not make its text the document's).
    s.dest = Destination::Skip;
    return false;
}

void Interpreter::fieldEnd(int field)
{
    if (field <= 0 || size_t(field) > m_fields.size())
        return;
    const Field &f = m_fields[size_t(field - 1)];
    if (f.content || f.start >= m_offset)
        return;
    // Nothing of it is in the text: the field stays as it was, as one
    // character at its place.
    if (!isBody(top().dest))
        return;
    // Hidden text of its result is in the field's group, kept whole.
    if (m_hidden.size() > f.hidden)
        m_hidden.truncate(f.hidden);
    // A field in hidden text stays hidden: its result would show otherwise.
    m_keep = Keep{f.start, docformat::KeptKind::Field};
    m_keep->hidden = f.inHidden;
    keptGroupEnd();
}

void Interpreter::markFieldContent()
{
    for (int f = top().chr.field; f > 0 && size_t(f) <= m_fields.size(); f = m_fields[size_t(f - 1)].outer) {
        if (m_fields[size_t(f - 1)].content)
            break; // and so are the fields around it
        m_fields[size_t(f - 1)].content = true;
    }
}

/// Gives a character of a field's result the field: its instruction and
/// number, the fields around it, and for a link its target and look.
void Interpreter::applyField(QTextFormat &format, int field)
{
    const Field &f = m_fields[size_t(field - 1)];
    format.setProperty(docformat::kFieldInstruction, f.instruction);
    format.setProperty(docformat::kFieldNumber, field);
    QVariantList outer;
    for (int o = f.outer; o > 0; o = m_fields[size_t(o - 1)].outer)
        outer << QVariant(m_fields[size_t(o - 1)].instruction) << QVariant(o);
    if (!outer.isEmpty()) {
        std::reverse(outer.begin(), outer.end()); // outermost first, each number before its instruction
        format.setProperty(docformat::kFieldOuter, outer);
    }
    if (format.isCharFormat() && !format.isImageFormat() && !f.target.isEmpty()) {
        QTextCharFormat c = format.toCharFormat();
        docformat::setLinkLook(c, f.target, linkColor());
        format = c;
    }
}

void Interpreter::noteStart()
{
    resolveListText(); // the number or bullet of the paragraph the note is in
    m_currentNote = std::exchange(m_markPending, 0);
    m_noteParaOpen = false;
    m_noteParEnded = false;
    m_noteMarkOwed = false;
    if (m_currentNote == 0 && m_noteCount < 1000000) {
        // A note without an automatic mark gets one, which ties it to its
        // place; the note then starts with it too.
        m_currentNote = ++m_noteCount;
        addMark(m_currentNote);
        m_noteMarkOwed = true;
    }
}

void Interpreter::noteEnd(const GroupState &note)
{
    // Every note is a paragraph of its own; one whose last paragraph ended
    // with \\par has an empty one after it, as other readers take it.
    if (m_noteParaOpen || m_noteParEnded) {
        const int level = bulletLevel(note.para);
        NoteItem item;
        item.kind = NoteItem::Paragraph;
        item.blockFormat = blockFormat(note.para, level);
        item.bulletLevel = level;
        item.charFormat = *charFormat(note.chr);
        item.note = m_currentNote;
        m_notes.push_back(std::move(item));
    }
    m_noteParaOpen = false;
    m_noteParEnded = false;
    m_listTextPending = false; // a note's number or bullet stays in it
    m_currentNote = 0;
}

/// \chftn: the automatic number of a note, as "[n]". In the text it counts a
/// new note, whose text then follows; in the note it repeats that number.
void Interpreter::footnoteMark()
{
    if (top().chr.hidden)
        return; // a hidden mark counts no note
    int n = 0;
    if (top().dest == Destination::Note) {
        if (m_currentNote == 0)
            m_currentNote = ++m_noteCount;
        n = m_currentNote;
        m_noteMarkOwed = false;
    } else {
        n = m_markPending = ++m_noteCount;
    }
    addMark(n);
}

/// A note that had no mark of its own starts with the one it was given.
void Interpreter::noteOwedMark()
{
    m_noteMarkOwed = false;
    addMark(m_currentNote);
    m_markSpaceFormat = withoutFields(*currentCharFormat());
    addText(u" ", &m_markSpaceFormat);
}

/// A format as text the program adds (a note's mark) gets it: no part of a
/// field or link the file's text around it belongs to.
QTextCharFormat Interpreter::withoutFields(QTextCharFormat f)
{
    f = docformat::withoutLinkLook(f);
    for (const int property : {int(docformat::kFieldInstruction), int(docformat::kFieldNumber),
                               int(docformat::kFieldOuter), int(QTextFormat::IsAnchor), int(QTextFormat::AnchorHref),
                               int(QTextFormat::TextToolTip)})
        f.clearProperty(property);
    return f;
}

void Interpreter::addMark(int n)
{
    if (top().chr.hidden)
        return;
    m_markFormat = withoutFields(*currentCharFormat());
    m_markFormat.setProperty(docformat::kNoteMark, n);
    addText(QString(QLatin1Char('[') + QString::number(n) + QLatin1Char(']')), &m_markFormat);
    if (top().dest == Destination::Note) {
        m_notes.back().source = nullptr;
    } else {
        m_builder.flush();
    }
}

/// The notes, after the document's own text and a separator line.
void Interpreter::appendNotes()
{
    const int level = bulletLevel(top().para);
    // (Right after a table the line goes into the paragraph that follows it.)
    if (m_builder.paragraphOpen() && !m_builder.afterTable())
        m_builder.endParagraph(blockFormat(top().para, level), level, currentCharFormat());
    // The line is the program's, not the file's: in the document's own font,
    // the same when the notes are read back from the program's file.
    CharState plain;
    plain.font = -1;
    const QTextCharFormat separatorFormat = *charFormat(plain);
    m_builder.addText(QStringLiteral("__________"), &separatorFormat);
    QTextBlockFormat separator = blockFormat(ParaState(), -1);
    separator.setProperty(docformat::kNoteSeparator, true);
    m_builder.endParagraph(separator, -1, &separatorFormat);
    for (const NoteItem &item : m_notes) {
        switch (item.kind) {
        case NoteItem::Text: m_builder.addText(item.text, &item.charFormat); break;
        case NoteItem::Image: m_builder.addImage(item.charFormat.toImageFormat()); break;
        case NoteItem::Paragraph: {
            QTextBlockFormat block = item.blockFormat;
            if (item.note > 0) {
                block.setProperty(docformat::kNoteBlock, item.note);
                block.setProperty(docformat::kNoteKind, m_noteKinds.value(item.note, 1));
            }
            m_builder.endParagraph(block, item.bulletLevel, &item.charFormat);
            break;
        }
        }
    }
    // A note the data ended in keeps its last paragraph.
    QTextBlockFormat last;
    if (const NoteItem &item = m_notes.back(); item.kind != NoteItem::Paragraph && item.note > 0) {
        last.setProperty(docformat::kNoteBlock, item.note);
        last.setProperty(docformat::kNoteKind, m_noteKinds.value(item.note, 1));
    }
    m_builder.finish(last, -1, &separatorFormat);
    m_builder.flush();
}

void Interpreter::pictWord(Id id, int value)
{
    switch (id) {
    case Id::PictType: m_pict.type = static_cast<Pict::Type>(value); break;
    case Id::PicW: m_pict.picw = value; break;
    case Id::PicH: m_pict.pich = value; break;
    case Id::PicWGoal: m_pict.goalw = value; break;
    case Id::PicHGoal: m_pict.goalh = value; break;
    case Id::PicScaleX: m_pict.scalex = value; break;
    case Id::PicScaleY: m_pict.scaley = value; break;
    default: break;
    }
}

/// A picture's data: hexadecimal digits, anything else between them ignored.
void Interpreter::pictText(QByteArrayView bytes)
{
    for (char c : bytes) {
        const int v = hexValue(c);
        if (v < 0)
            continue;
        if (m_pict.pendingNibble < 0) {
            m_pict.pendingNibble = v;
        } else {
            m_pict.data.append(static_cast<char>(m_pict.pendingNibble * 16 + v));
            m_pict.pendingNibble = -1;
        }
    }
}

void Interpreter::pictEnd(Destination outer)
{
    if (!isBody(outer) || m_pict.start >= m_offset)
        return;
    QByteArray raw;
    if (m_pict.openBrace)
        raw.append('{');
    raw.append(m_data.sliced(m_pict.start, m_offset - m_pict.start));
    const QTextImageFormat image = pictImage(raw);
    if (m_shpPict.depth > 0 && int(m_stack.size()) >= m_shpPict.depth) {
        // Shown with the group around it, and the fallback after that.
        m_shpPict.image = image;
        return;
    }
    addImage(image);
}

QTextImageFormat Interpreter::pictImage(const QByteArray &raw)
{
    const bool shown = m_pict.type != Pict::Other && !m_pict.data.isEmpty();
    // Size: the goal size in twips, else the picture's own (pixels for PNG
    // and JPEG, hundredths of a millimetre for metafiles), then the scaling.
    double w = m_pict.goalw > 0 ? m_pict.goalw / 15.0 : 0;
    double h = m_pict.goalh > 0 ? m_pict.goalh / 15.0 : 0;
    if (w <= 0 || h <= 0) {
        QSize own;
        if (shown) {
            QBuffer buffer(&m_pict.data);
            buffer.open(QIODevice::ReadOnly);
            own = QImageReader(&buffer).size();
        }
        if (!own.isValid() && m_pict.picw > 0 && m_pict.pich > 0)
            own = shown ? QSize(m_pict.picw, m_pict.pich)
                        : QSize(qRound(m_pict.picw * 96.0 / 2540.0), qRound(m_pict.pich * 96.0 / 2540.0));
        if (w <= 0)
            w = own.width() > 0 ? own.width() : 32;
        if (h <= 0)
            h = own.height() > 0 ? own.height() : 32;
    }
    if (m_pict.scalex > 0)
        w = w * m_pict.scalex / 100.0;
    if (m_pict.scaley > 0)
        h = h * m_pict.scaley / 100.0;
    w = std::clamp(w, 1.0, kMaxPicturePx);
    h = std::clamp(h, 1.0, kMaxPicturePx);

    QTextImageFormat image;
    image.setWidth(w);
    image.setHeight(h);
    QTextDocument *doc = m_builder.document();
    if (shown) {
        const QString name = QStringLiteral("velkor-pict:%1").arg(++m_pictCount);
        doc->addResource(QTextDocument::ImageResource, QUrl(name), m_pict.data);
        image.setName(name);
        image.setProperty(docformat::kPictureData, m_pict.data);
        image.setProperty(docformat::kPictureType,
                          m_pict.type == Pict::Png ? QStringLiteral("png") : QStringLiteral("jpeg"));
    } else {
        // A grey box of the picture's size; one image per size, drawn small
        // (Qt scales it), so that no file can make it grow without bound.
        const int bw = std::clamp(qRound(w), 1, 256);
        const int bh = std::clamp(qRound(h), 1, 256);
        const quint64 key = (quint64(bw) << 32) | quint64(bh);
        QString name = m_boxes.value(key);
        if (name.isEmpty()) {
            name = QStringLiteral("velkor-box:%1x%2").arg(bw).arg(bh);
            QImage box(bw, bh, QImage::Format_RGB32);
            box.fill(QColor(0xe8, 0xe8, 0xe8));
            for (int x = 0; x < bw; ++x) {
                box.setPixel(x, 0, qRgb(0x80, 0x80, 0x80));
                box.setPixel(x, bh - 1, qRgb(0x80, 0x80, 0x80));
            }
            for (int y = 0; y < bh; ++y) {
                box.setPixel(0, y, qRgb(0x80, 0x80, 0x80));
                box.setPixel(bw - 1, y, qRgb(0x80, 0x80, 0x80));
            }
            doc->addResource(QTextDocument::ImageResource, QUrl(name), box);
            m_boxes.insert(key, name);
        }
        image.setName(name);
        image.setProperty(docformat::kPictureRtf, raw);
    }
    m_pict = Pict();
    return image;
}

/// The number or bullet an old reader shows as text (\pntext, \listtext):
/// dropped for bulleted paragraphs, which show their own bullet, and kept as
/// text for numbered ones, since the control knows no numbering.
void Interpreter::resolveListText()
{
    if (!m_listTextPending)
        return;
    m_listTextPending = false;
    const QString text = std::exchange(m_listText, QString());
    if (isBullet(top().para) || numberedLevel(top().para) || top().dest != Destination::Text)
        return;
    m_builder.addText(text, charFormat(m_listTextChar));
}

bool Interpreter::isBullet(const ParaState &p) const
{
    if (p.pnBullet)
        return true;
    if (p.ls <= 0)
        return false;
    auto it = m_overrides.constFind(p.ls);
    if (it == m_overrides.constEnd())
        return false;
    const int index = m_listById.value(*it, -1);
    if (index < 0)
        return false;
    const List &l = m_lists[static_cast<size_t>(index)];
    if (l.levelNfc.empty())
        return false;
    const size_t level = std::min<size_t>(static_cast<size_t>(p.ilvl), l.levelNfc.size() - 1);
    return l.levelNfc[level] == 23; // 23: bullet
}

int Interpreter::bulletLevel(const ParaState &p) const
{
    return isBullet(p) ? p.ilvl : -1;
}

const Interpreter::ListLevel *Interpreter::numberedLevel(const ParaState &p) const
{
    if (p.ls <= 0 || p.pnBullet)
        return nullptr;
    auto it = m_overrides.constFind(p.ls);
    if (it == m_overrides.constEnd())
        return nullptr;
    const int index = m_listById.value(*it, -1);
    if (index < 0)
        return nullptr;
    const List &l = m_lists[static_cast<size_t>(index)];
    if (l.levels.empty())
        return nullptr;
    const size_t level = std::min<size_t>(static_cast<size_t>(p.ilvl), l.levels.size() - 1);
    return l.levels[level].nfc == 23 ? nullptr : &l.levels[level];
}

int Interpreter::listLevel(const ParaState &p) const
{
    return isBullet(p) || numberedLevel(p) ? p.ilvl : -1;
}

/// The number of a level: its type, and the text around the level's own
/// number in \leveltext (a length, then text with the levels' numbers as
/// characters 0 to 8). Numbers of the levels above ("1.1.") cannot be shown:
/// only the text after them is kept.
const QTextListFormat *Interpreter::numberFormat(const ParaState &p)
{
    const ListLevel *level = numberedLevel(p);
    if (!level)
        return nullptr;
    const qint64 key = (qint64(p.ls) << 8) | p.ilvl;
    auto it = m_numberFormats.find(key);
    if (it == m_numberFormats.end()) {
        QString prefix, suffix;
        QStringView text = level->text;
        if (!text.isEmpty()) {
            const qsizetype length = text.front().unicode();
            text = text.sliced(1);
            if (length < text.size())
                text = text.left(length);
            if (text.endsWith(u';'))
                text.chop(1);
        }
        bool own = false, other = false;
        for (QChar c : text) {
            if (c.unicode() < 9) {
                if (own)
                    break;
                own = c.unicode() == p.ilvl;
                other = !own;
                if (other)
                    prefix.clear();
                continue;
            }
            if (own)
                suffix.append(c);
            else if (!other)
                prefix.append(c);
        }
        QTextListFormat lf = docformat::numberedListFormat(level->nfc, p.ilvl, prefix, suffix);
        lf.setProperty(docformat::kListGroup, p.ls);
        lf.setProperty(docformat::kListLevelText, level->text);
        if (level->start != 1)
            lf.setProperty(docformat::kListStart, level->start);
        if (m_numberFormats.size() > 100000)
            m_numberFormats.clear();
        it = m_numberFormats.insert(key, lf);
    }
    return &it.value();
}

void Interpreter::levelText(QStringView s)
{
    if (m_lists.empty() || m_lists.back().levels.empty())
        return;
    QString &text = m_lists.back().levels.back().text;
    if (text.size() < 256)
        text.append(s.left(256 - text.size()));
}

const QTextCharFormat *Interpreter::charFormat(const CharState &s)
{
    if (m_lastCharFormat && s == m_lastChar)
        return m_lastCharFormat;
    auto it = m_charFormats.find(s);
    if (it == m_charFormats.end()) {
        QTextCharFormat f;
        auto font = m_fonts.constFind(s.font);
        // A blank name (a font table cut off before its names end) names no face.
        if (const QString face = font != m_fonts.constEnd() ? font->name.left(docformat::kMaxFaceName).trimmed() : QString();
            !face.isEmpty())
            f.setFontFamilies(QStringList{face});
        // A font of another character set keeps it, so that its text is
        // written back in the same bytes.
        if (font != m_fonts.constEnd() && font->charset != 0 && font->charset != 1
            && codepages::codePageForCharset(font->charset) > 0
            && codepages::isSupported(fontCodePage(s.font)))
            docformat::setFontCharset(f, font->charset);
        docformat::setSizeTwips(f, qint64(s.halfPoints) * 10);
        if (s.color > 0 && static_cast<size_t>(s.color) < m_colors.size() && !m_colors[s.color].automatic)
            f.setForeground(QBrush(m_colors[s.color].color));
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontStrikeOut(s.strike);
        if (s.lang > 0)
            f.setProperty(docformat::kLanguage, s.lang);
        if (s.langfe > 0)
            f.setProperty(docformat::kLanguageFe, s.langfe);
        if (s.noproof)
            f.setProperty(docformat::kNoProof, true);
        if (s.field > 0)
            applyField(f, s.field);
        it = m_charFormats.emplace(s, f).first;
    }
    m_lastChar = s;
    m_lastCharFormat = &it->second;
    return m_lastCharFormat;
}

const QTextBlockFormat &Interpreter::blockFormat(const ParaState &p, int bulletLevel)
{
    BlockKey key{p, bulletLevel};
    key.para.ls = key.para.ilvl = 0; // both already in bulletLevel
    key.para.pnBullet = false;
    auto it = m_blockFormats.find(key);
    if (it == m_blockFormats.end()) {
        QTextBlockFormat b;
        docformat::setAlignment(b, p.alignment);
        docformat::setIndents(b, {p.li, p.fi, p.ri});
        docformat::setBulletLayout(b, bulletLevel >= 0);
        docformat::setSpacing(b, {p.sb, p.sa, p.sl, p.slmult});
        if (!p.tabs.isEmpty()) {
            QList<QTextOption::Tab> tabs;
            for (const TabStop &t : p.tabs)
                tabs << QTextOption::Tab(docformat::twipsToPx(t.position), QTextOption::TabType(t.type),
                                         t.type == QTextOption::DelimiterTab ? docformat::decimalTabChar() : QChar());
            b.setTabPositions(tabs);
        }
        it = m_blockFormats.emplace(std::move(key), b).first;
    }
    return it->second;
}

void Interpreter::invalidateFormats()
{
    // The builder holds on to the last run's format: let it insert that first.
    m_builder.flush();
    m_charFormats.clear();
    m_lastCharFormat = nullptr;
    if (!m_notes.empty())
        m_notes.back().source = nullptr;
}

} // namespace rtf
