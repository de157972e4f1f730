#pragma once

#include "platform/rtf/rtftokenizer.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <unordered_map>
#include <vector>

class QTextDocument;

namespace rtf {

class DocumentBuilder;
struct Keyword;

/// Where the text of the current group goes.
enum class Destination : unsigned char {
    Text,              ///< the document body
    FontTable,         ///< \fonttbl: font names
    ColorTable,        ///< \colortbl
    ListTable,         ///< \listtable: which lists are bulleted
    ListOverrideTable, ///< \listoverridetable: \ls ids to lists
    Pn,                ///< \pn: old-style paragraph numbering
    ListText,          ///< \pntext, \listtext: the number or bullet as plain text
    Skip               ///< anything that is not text (\info, \pict, \stylesheet, ...)
};

/// Character properties of a group.
struct CharState
{
    int font = -1;
    int halfPoints = 24;
    int color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    bool operator==(const CharState &) const = default;
};

/// Paragraph properties of a group.
struct ParaState
{
    int alignment = 0; // ParaFormat::AlignmentValue
    int li = 0;
    int fi = 0;
    int ri = 0;
    int ls = 0;
    int ilvl = 0;
    bool pnBullet = false;
    bool operator==(const ParaState &) const = default;
};

/// What `{` saves and `}` restores.
struct GroupState
{
    CharState chr;
    ParaState para;
    int uc = 1;
    Destination dest = Destination::Text;
};

struct CharStateHash
{
    size_t operator()(const CharState &s) const noexcept;
};

/// Reads the token stream: keeps the group stack, classifies control words
/// by one keyword table and hands text, character formats and paragraph
/// ends to the document builder.
///
/// Lists: a paragraph is bulleted when its \pn says \pnlvlblt or its \ls
/// list level has a bullet (\levelnfc23); the bullet text a writer adds for
/// other readers (\pntext, \listtext) is then dropped. The control knows no
/// numbering, so a numbered paragraph stays a plain paragraph and keeps its
/// number text ("1.<tab>") from that group, as a reader without lists shows it.
class Interpreter
{
public:
    explicit Interpreter(DocumentBuilder &builder);
    void run(QByteArrayView data);

    /// Groups deeper than this are skipped whole.
    static constexpr int kMaxDepth = 1000;

private:
    struct Font
    {
        QString name;
        int codePage = 0; // 0: the document's code page
        bool nameDone = false;
    };
    struct ColorEntry
    {
        QColor color;
        bool automatic = true;
    };
    struct List
    {
        int id = 0;
        std::vector<int> levelNfc;
    };

    GroupState &top() { return m_stack.back(); }
    void pushGroup();
    void popGroup();
    void word(const Token &t);
    void symbol(char c);
    void destination(Destination d);
    void enterSkip();

    void textBytes(QByteArrayView bytes);
    void flushHex();
    void emitDecoded(QStringView s);
    void emitSpecial(char32_t c);
    void emitText(QStringView s);
    void emitLatin1(QByteArrayView s);
    void beforeBodyText();
    void paragraphEnd();
    void resolveListText();
    int codePage() const;
    bool isMultiByte(int cp) const;
    QString decodeRun(QByteArrayView bytes, int cp) const;
    bool endsInLeadByte() const;
    bool isBullet(const ParaState &p) const;

    const QTextCharFormat *charFormat(const CharState &s);
    const QTextCharFormat *currentCharFormat() { return charFormat(top().chr); }
    const QTextBlockFormat &blockFormat(const ParaState &p, bool bullet);
    void invalidateFormats();

    DocumentBuilder &m_builder;
    std::vector<GroupState> m_stack;
    int m_skipDepth = 0;       // > 0: inside a skipped group, counting braces
    int m_overflow = 0;        // open groups beyond kMaxDepth, with no state saved
    bool m_groupStart = false; // the last token was '{'
    bool m_star = false;       // '{\*' seen: an unknown destination is skipped
    int m_ucSkip = 0;          // fallback characters still to drop after \u
    bool m_done = false;

    int m_docCodePage = 1252;
    int m_deff = -1;
    QByteArray m_hex;

    QHash<int, Font> m_fonts;
    int m_currentFont = -1;
    std::vector<ColorEntry> m_colors;
    ColorEntry m_pendingColor;
    std::vector<List> m_lists;
    QHash<int, int> m_listById; // \listid -> index in m_lists
    QHash<int, int> m_overrides; // ls -> list id
    int m_overrideListId = 0;
    int m_overrideLs = 0;
    bool m_pnBullet = false;

    QString m_listText;
    CharState m_listTextChar;
    bool m_listTextPending = false;
    int m_pendingTabs = 0;

    std::unordered_map<CharState, QTextCharFormat, CharStateHash> m_charFormats;
    CharState m_lastChar;
    const QTextCharFormat *m_lastCharFormat = nullptr;
    QHash<quint64, QTextBlockFormat> m_blockFormats;
};

} // namespace rtf
