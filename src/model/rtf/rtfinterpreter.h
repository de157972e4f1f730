#pragma once

#include "model/docformat.h"
#include "model/progress.h"
#include "model/rtf/rtftokenizer.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextImageFormat>
#include <QTextListFormat>
#include <QList>
#include <QTextTableCellFormat>
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

class QTextDocument;

namespace rtf {

class DocumentBuilder;
struct Keyword;
enum class Id : unsigned char;

/// Where the text of the current group goes.
enum class Destination : unsigned char {
    Text,              ///< the document body
    FontTable,         ///< \fonttbl: font names
    ColorTable,        ///< \colortbl
    ListTable,         ///< \listtable: which lists are bulleted
    ListOverrideTable, ///< \listoverridetable: \ls ids to lists
    Pn,                ///< \pn: old-style paragraph numbering
    ListText,          ///< \pntext, \listtext: the number or bullet as plain text
    Note,              ///< \footnote (and endnotes): text kept for the end of the document
    Pict,              ///< \pict: a picture's properties and data
    LevelText,         ///< \leveltext: a list level's number text
    Skip               ///< anything that is not text (\info, \stylesheet, ...)
};

/// A tab stop: position in twips and kind (QTextOption::TabType).
struct TabStop
{
    int position = 0;
    int type = 0;
    bool operator==(const TabStop &) const = default;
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
    int field = 0; ///< the field whose result this is (1-based index in the reader's fields), 0 none
    int lang = 0;   ///< \lang, 0 none
    int langfe = 0; ///< \langfe, 0 none
    bool noproof = false;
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
    int sb = 0;     ///< space before, twips
    int sa = 0;     ///< space after, twips
    int sl = 0;     ///< line spacing, twips (0: single)
    bool slmult = false;
    /// The table the paragraph is in: 0 none, 1 a table's cell (\intbl, or
    /// \trowd without \pard since), 2 a cell of a table in a cell, and so
    /// on (\itapN).
    int itap = 0;
    QList<TabStop> tabs;
    bool operator==(const ParaState &) const = default;
};

/// What `{` saves and `}` restores.
struct GroupState
{
    CharState chr;
    ParaState para;
    int uc = 1;
    Destination dest = Destination::Text;
    int fieldGroup = 0; ///< the innermost \field group this is in (1-based), 0 none
};

struct CharStateHash
{
    size_t operator()(const CharState &s) const noexcept;
};

/// A paragraph's properties with its bullet: the key of the block formats.
struct BlockKey
{
    ParaState para;
    int bulletLevel = -1; ///< -1: no bullet
    bool operator==(const BlockKey &) const = default;
};

struct BlockKeyHash
{
    size_t operator()(const BlockKey &k) const noexcept;
};

/// Reads the token stream: keeps the group stack, classifies control words
/// by one keyword table and hands text, character formats and paragraph
/// ends to the document builder.
///
/// Lists: a paragraph is bulleted when its \pn says \pnlvlblt or its \ls
/// list level has a bullet (\levelnfc23), and numbered when its \ls list
/// level has a number (a QTextList per list and level, numbering on across
/// other paragraphs, a level starting afresh below an item above it); the
/// number or bullet text a writer adds for other readers (\pntext,
/// \listtext) is then dropped. Old-style numbering (\pn without \ls) stays
/// a plain paragraph that keeps its number text ("1.<tab>").
///
/// \page and \sect end the paragraph (unless it is still empty) and mark the
/// next one: a page break before it, or the section break with the words
/// after \sect (docformat::kSectionBreak).
///
/// Footnotes and endnotes: the control has no notes, so a note's mark stays
/// in the text where it was ("[1]"; a note without \chftn gets one) and the
/// notes follow the document's own text, after a separator line, each
/// starting with its mark ("[1] Text of the note"). Marks, separator and the
/// notes' paragraphs carry the docformat::kNote* properties that tie them. Pictures in PNG or JPEG are shown; other
/// pictures are kept as they were read (written back unchanged) and shown as
/// a box of their size.
class Interpreter
{
public:
    explicit Interpreter(DocumentBuilder &builder);
    ~Interpreter();
    /// Reads `data`; `progress` hears how many of its bytes are read.
    void run(QByteArrayView data, const Progress &progress = {});

    /// Groups deeper than this are skipped whole.
    static constexpr int kMaxDepth = 1000;
    /// Tables in tables' cells down to this level are tables; the rows of
    /// deeper ones are paragraphs of the deepest table's cell, their cells
    /// apart by tabs.
    static constexpr int kMaxTableDepth = 8;

private:
    struct Font
    {
        QString name;
        int codePage = 0; // 0: the document's code page
        int charset = 0;  // \fcharset, 0 for ANSI and default fonts
        bool nameDone = false;
    };
    /// A picture being read.
    struct Pict
    {
        enum Type { Other, Png, Jpeg } type = Other;
        qsizetype start = 0; ///< offset of its '{' in the data
        bool openBrace = false; ///< start is at \pict: its group is '{' and the data from there
        int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
        QByteArray data;
        int pendingNibble = -1;
    };
    /// What a note sends to the document, kept until the document's own text
    /// has ended.
    struct NoteItem
    {
        enum Kind { Text, Paragraph, Image } kind = Text;
        QString text;
        QTextCharFormat charFormat;
        QTextBlockFormat blockFormat;
        int bulletLevel = -1;
        const QTextCharFormat *source = nullptr; ///< the format text was added with
        int note = 0; ///< the note's number
    };
    struct ColorEntry
    {
        QColor color;
        bool automatic = true;
    };
    /// A level of a list in the list table.
    struct ListLevel
    {
        int nfc = 0;
        int start = 1;
        QString text; ///< \leveltext: a length, then text with level numbers as characters 0-8
    };
    struct List
    {
        int id = 0;
        std::vector<int> levelNfc;
        std::vector<ListLevel> levels;
    };

    GroupState &top() { return m_stack.back(); }
    void pushGroup();
    void popGroup();
    void word(const Token &t);
    void symbol(char c);
    void destination(Destination d);
    void enterSkip();
    /// The group being skipped is kept: when it ends, it becomes one
    /// character of the text that is written back as the group.
    void keepGroup(docformat::KeptKind kind);
    void keptGroupEnd();
    /// The picture a kept shape or object shows: the shape's picture
    /// property, else its result (the one for current readers first).
    std::optional<QTextImageFormat> keptPicture(QByteArrayView group);
    /// The fonts and colours a kept group names (docformat::kKeptTables).
    QStringList keptTables(QByteArrayView group) const;
    /// {\*\shppict ...} followed by {\nonshppict ...}: one picture, written
    /// back as both groups.
    bool mayStartPairFallback(const Token &t) const;
    void flushPair();
    void shpPictEnd();
    void releaseShpPict();
    QTextImageFormat anchorImage(docformat::KeptKind kind, const QByteArray &raw);
    void flushHidden();
    /// Fields: \field starts one, \fldrslt its result, whose characters
    /// carry the field (see docformat::kFieldInstruction); one without
    /// result becomes a kept character.
    void fieldStart();
    bool fieldResult();
    void fieldEnd(int field);
    void markFieldContent();
    void applyField(QTextFormat &format, int field);

    void textBytes(QByteArrayView bytes);
    void flushHex();
    void emitDecoded(QStringView s);
    void emitSpecial(char32_t c);
    void emitText(QStringView s);
    void emitLatin1(QByteArrayView s);
    void beforeBodyText() { beforeBodyText(tableLevel(top().para)); }
    void paragraphEnd();

    // Tables: the row definition as it is read, and the table being built.
    struct CellBorder
    {
        int width = 0; ///< twips
        int color = 0; ///< colour table index, 0 automatic
        int style = 0; ///< a QTextFrameFormat::BorderStyle (0: none)
        bool operator==(const CellBorder &) const = default;
    };
    struct CellDef
    {
        int right = 0; ///< \cellx, twips from the row's origin
        CellBorder borders[4]; ///< top, left, bottom, right
        int background = 0; ///< \clcbpat
        int shading = 0;    ///< \clshdng, hundredths of a percent
        int vmerge = 0;     ///< 1 \clvmgf, 2 \clvmrg
        int hmerge = 0;     ///< 1 \clmgf, 2 \clmrg
        int valign = 0;     ///< 0 top, 1 middle, 2 bottom
        /// The same look: borders, shading and vertical alignment.
        bool looksLike(const CellDef &o) const
        {
            return std::equal(std::begin(borders), std::end(borders), std::begin(o.borders))
                   && background == o.background && shading == o.shading && valign == o.valign;
        }
    };
    struct RowDef
    {
        std::vector<CellDef> cells;
        CellDef next;        ///< the cell whose \cellx has not come yet
        int left = 0;        ///< \trleft
        int gaph = 0;        ///< \trgaph
        int align = 0;       ///< 0 left, 1 centre, 2 right
        int borderSide = -1; ///< what \brdr* words describe: 0-3 a side of the next cell, 4 the row
        std::string raw;     ///< the control words as read
    };
    struct OpenTable
    {
        bool open = false;
        bool rowDone = false;  ///< \row came; content starts the next row
        bool cellOpen = false; ///< content went into the current cell
        int row = 0;
        int cell = 0;
        /// Rows whose cells have other boundaries join the table: its
        /// columns are then the spaces between all boundaries of its rows
        /// (`grid`: their \trleft and \cellx values, ascending), and a cell
        /// spans the columns between its own two.
        bool gridded = false;
        std::vector<int> grid;     ///< gridded: the boundaries of the columns
        std::vector<int> rights;   ///< not gridded: the first row's \cellx values
        std::vector<int> columnOf; ///< the current row: each cell's first column
        /// The definition the current row's cells were placed by: its left
        /// end and its \cellx values, and its words.
        std::vector<int> rowBounds;
        std::string rowRaw;
        /// A cell as defined, for the merges made when the table is done.
        struct RowCell
        {
            int left, right; ///< its boundaries (twips; gridded tables)
            qint8 vmerge, hmerge;
        };
        std::vector<RowCell> cells;  ///< the cells of all rows, row by row
        std::vector<int> rowStarts;  ///< each row's first in `cells`
        QByteArrayList rowDefs;
        struct Merge
        {
            int row, column, rows, columns;
        };
    };
    static std::vector<int> rightsOf(const std::vector<CellDef> &cells);
    /// A row's left end and its cells' right ends.
    static std::vector<int> boundsOf(const RowDef &def);
    /// The definition of the current table's row: the one read from the
    /// text for the outermost table, the nested row's (nestedRowDef()) for a
    /// table in a cell.
    const RowDef &currentDef() const { return m_outerTables.empty() ? m_rowDef : m_nestedDef; }
    /// How many tables are open: 0 none, 1 a table, 2 a table in its cell, ...
    int tableDepth() const { return m_table.open ? int(m_outerTables.size()) + 1 : 0; }
    /// The level of the table the paragraph's content goes into, at most
    /// kMaxTableDepth.
    static int tableLevel(const ParaState &p) { return std::min(p.itap, kMaxTableDepth); }
    /// Whether the row being defined can join the gridded open table (its
    /// cells then fit in columns of the grid, made where needed).
    bool joinsGrid() const;
    void growGrid();
    void startRowCells();
    int cellColumn(int index);
    /// The merges of the finished table's cells, applied to it.
    void mergeCells(QTextTable *table) const;
    /// Reads a table's control word; false when `t` is none.
    bool tableWord(const Token &t);
    static void rowDefWord(const Token &t, RowDef &def);
    /// Before content goes into the document: starts or ends tables, rows
    /// or cells down to `level` (0: outside every table), as the
    /// paragraph's \intbl and \itap say.
    void tableContext(bool content);
    void tableContext(bool content, int level);
    /// When the current table's row is done: the next row starts, in the
    /// same table when its definition joins the table, else in a new one.
    void nextRow();
    /// The current table's current cell takes the content from here on.
    void openCell();
    void startTable();
    /// A table in the current cell, its first row defined by `def`.
    void startNestedTable(RowDef def);
    /// The definition of the row of a table in a cell, at `level`, that
    /// starts here: files give it after the row's cells.
    RowDef nestedRowDef(int level);
    /// A destination word whose group holds no text of the document's body.
    static bool holdsNoBodyText(QByteArrayView word);
    /// A word that puts something into the text: a character or a break.
    static bool isContentWord(QByteArrayView word);
    void applyRowFormats();
    std::optional<QTextTableCellFormat> cellFormat(const CellDef &def) const;
    /// \cell, or \nestcell (`nested`) of a table in a cell.
    void cellWord(bool nested);
    /// \row, or the end of a nested row (`nested`: \nestrow, or the
    /// {\*\nesttableprops ...} group that holds it).
    void rowWord(bool nested);
    void endCellContent();
    void finishRow();
    /// Ends the innermost open table; the one around it, if any, is the
    /// current table again.
    void closeTable();
    /// Ends the open tables deeper than `level`.
    void closeTables(int level);
    void beforeBodyText(int level);
    /// \page and \sect: the paragraph ends (unless nothing was added to it)
    /// and the next one starts on a new page or section.
    void breakBefore(bool section);
    /// The block format of the paragraph ending now, with a pending break.
    QTextBlockFormat withBreak(const QTextBlockFormat &block);
    void addText(QStringView s, const QTextCharFormat *format);
    void addImage(const QTextImageFormat &image);
    void noteStart();
    void noteEnd(const GroupState &note);
    void footnoteMark();
    /// The mark "[n]" of note `n`, tied to it, as text of the body or note.
    static QTextCharFormat withoutFields(QTextCharFormat f);
    void addMark(int n);
    void noteOwedMark();
    void appendNotes();
    void pictWord(Id id, int value);
    void pictText(QByteArrayView bytes);
    void pictEnd(Destination outer);
    /// The character of the picture just read; `raw` is kept with it when
    /// it is not shown as it is.
    QTextImageFormat pictImage(const QByteArray &raw);
    int fontCodePage(int font) const;
    int bulletLevel(const ParaState &p) const;
    void resolveListText();
    int codePage() const;
    int resolveCodePage() const;
    bool isMultiByte(int cp) const;
    QString decodeRun(QByteArrayView bytes, int cp) const;
    bool endsInLeadByte() const;
    bool isBullet(const ParaState &p) const;
    /// The list level of a paragraph numbered by the list table, or null.
    const ListLevel *numberedLevel(const ParaState &p) const;
    /// Bullet or number: the paragraph's list level, -1 when it has none.
    int listLevel(const ParaState &p) const;
    /// The list format of a numbered paragraph (null for others): one per
    /// list and level, kept for the document.
    const QTextListFormat *numberFormat(const ParaState &p);
    void levelText(QStringView s);

    const QTextCharFormat *charFormat(const CharState &s);
    const QTextCharFormat *currentCharFormat() { return charFormat(top().chr); }
    const QTextBlockFormat &blockFormat(const ParaState &p, int bulletLevel);
    void invalidateFormats();

    DocumentBuilder &m_builder;
    std::vector<GroupState> m_stack;
    int m_skipDepth = 0;       // > 0: inside a skipped group, counting braces
    int m_overflow = 0;        // open groups beyond kMaxDepth, with no state saved
    bool m_groupStart = false; // the last token was '{'
    bool m_star = false;       // '{\*' seen: an unknown destination is skipped
    int m_ucSkip = 0;          // fallback characters still to drop after \u
    bool m_done = false;

    // The code page of the last font asked for; codePage() runs for every
    // piece of text. Anything that changes fonts or code pages drops it.
    mutable int m_cacheFont = -2;
    mutable bool m_cacheFontTable = false;
    mutable int m_cacheCodePage = 0;
    void dropCodePageCache() { m_cacheFont = -2; }

    int m_docCodePage = 1252;
    int m_charsetCodePage = 1252; // \ansi, \mac, \pc, \pca: the last fallback
    int m_deff = -1;
    int m_deflang = 0;   ///< \deflang: the language of \plain text
    int m_deflangfe = 0; ///< \deflangfe
    QByteArray m_hex;

    QHash<int, Font> m_fonts;
    int m_currentFont = -1;
    std::vector<ColorEntry> m_colors;
    ColorEntry m_pendingColor;
    std::vector<List> m_lists;
    QHash<int, int> m_listById; // \listid -> index in m_lists
    QHash<int, int> m_overrides; // ls -> list id
    QHash<qint64, QTextListFormat> m_numberFormats; // (ls, level) -> list format
    int m_overrideListId = 0;
    int m_overrideLs = 0;
    bool m_pnBullet = false;

    bool m_pageBreakPending = false;
    bool m_sectionPending = false;
    bool m_sectionWords = false; ///< the words after \sect are being kept
    QByteArray m_section;        ///< \sect and the section's words after it
    QString m_listText;
    CharState m_listTextChar;
    bool m_listTextPending = false;
    int m_pendingTabs = 0;
    RowDef m_rowDef; ///< the outermost table's row, as read from the text
    bool m_inRowDef = false; ///< after \trowd, before the row's content or \pard
    OpenTable m_table; ///< the innermost open table
    RowDef m_nestedDef; ///< the innermost open table's row, when it is in a cell
    /// The cell formats applyRowFormats() made last (none: the cell has no
    /// look of its own) and the cells they were made for: rows defined alike
    /// share them.
    std::vector<CellDef> m_formatsFor;
    std::vector<std::optional<QTextTableCellFormat>> m_cellFormats;
    /// The tables around the innermost open one, the outermost first.
    struct OuterTable
    {
        OpenTable table;
        RowDef nestedDef;
        std::vector<CellDef> formatsFor;
        std::vector<std::optional<QTextTableCellFormat>> cellFormats;
    };
    std::vector<OuterTable> m_outerTables;
    /// Where nestedRowDef() scanned to last at each level, and what it found
    /// (a row starting before that takes the same: no data is scanned twice
    /// for one level).
    struct RowLookahead
    {
        qsizetype to = -1;
        RowDef def;
    };
    RowLookahead m_lookahead[kMaxTableDepth + 1];
    qsizetype m_scanFrom = -1; ///< where nestedRowDef() starts, when not at the token being read

    std::unordered_map<CharState, QTextCharFormat, CharStateHash> m_charFormats;
    CharState m_lastChar;
    const QTextCharFormat *m_lastCharFormat = nullptr;
    std::unordered_map<BlockKey, QTextBlockFormat, BlockKeyHash> m_blockFormats;

    QByteArrayView m_data;
    qsizetype m_offset = 0;      // just after the token being handled
    qsizetype m_groupOffset = 0; // of the last '{'
    qsizetype m_tokenStart = 0;  // where the token being handled starts (with white space before it)
    int m_tabType = 0;           // of the next \tx

    std::vector<NoteItem> m_notes;
    int m_noteCount = 0;
    int m_markPending = 0; // number of a mark whose note has not come yet
    int m_currentNote = 0;
    bool m_noteParaOpen = false;
    bool m_noteParEnded = false; ///< the note's last word so far ended a paragraph
    QHash<int, int> m_noteKinds; // note number -> 2 for an endnote
    bool m_noteMarkOwed = false; // the note's own start still lacks its mark
    QTextCharFormat m_markFormat;
    QTextCharFormat m_markSpaceFormat; ///< of the blank after a mark the program gave a note

    struct Keep
    {
        qsizetype start = -1; ///< offset of the group's '{'
        docformat::KeptKind kind = docformat::KeptKind::Other;
        bool toPair = false; ///< the fallback of the picture just shown
        bool openBrace = false; ///< start is at the word: the group is '{' and the data from there
        bool hidden = false;    ///< the group sits in hidden text: it is kept inside {\v ...}
    };
    struct ShpPict
    {
        int depth = 0; ///< stack size inside the group; 0: none open
        qsizetype start = 0;
        std::optional<QTextImageFormat> image;
        quint64 emitted = 0; ///< m_emitted when it started
    };
    ShpPict m_shpPict;
    quint64 m_emitted = 0; ///< counts the text, paragraphs and pictures sent on
    struct PendingPair
    {
        QTextImageFormat image;
        qsizetype end = 0;    ///< just after its group
        qsizetype start = -1; ///< of a kept shape: its '{'
        const char *follower = nullptr; ///< the group that goes with it when it comes next
        bool openBrace = false;         ///< as Keep::openBrace
    };
    std::optional<PendingPair> m_pendingPair;
    std::optional<Keep> m_keep; ///< the skipped group is to be kept
    QString m_anchorName;       ///< the image of a kept group's character
    QString m_hidden;           ///< hidden text (\v) read since the last text shown

    struct Field
    {
        qsizetype start = 0;     ///< offset of the group's '{'
        qsizetype instStart = 0; ///< just after the \field word
        size_t depth = 0;        ///< the group's depth in m_stack
        int outer = 0;           ///< the field whose result this one sits in
        Destination dest = Destination::Text; ///< where its result goes
        QByteArray instruction;  ///< the RTF before the result
        QString target;          ///< a link's target, its own or that of a field around it
        int level = 0;           ///< how many fields it sits in
        bool result = false;     ///< its \fldrslt was seen
        bool content = false;    ///< its result put something in the text
        qsizetype hidden = 0;    ///< hidden text gathered before it began (m_hidden's length)
        bool inHidden = false;   ///< the group sits in hidden text (\v around it)
    };
    std::vector<Field> m_fields;

    Pict m_pict;
    int m_pictCount = 0;
    QHash<quint64, QString> m_boxes; // box images by size
};

} // namespace rtf
