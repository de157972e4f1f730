#pragma once

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QHash>
#include <QTextCursor>
#include <QTextListFormat>
#include <QTextImageFormat>
#include <QTextTableFormat>
#include <vector>

class QTextDocument;
class QTextList;
class QTextTable;

namespace rtf {

/// Builds a QTextDocument from the reader's text runs and paragraph ends.
/// Text is gathered into a run until the character format changes and then
/// inserted at once; paragraph formats are applied when a paragraph ends, and
/// the paragraph break itself is inserted only when more content follows, so
/// a file's closing \par does not leave an empty last paragraph. A paragraph
/// whose text is a single run (most of them) is inserted whole when it ends:
/// its break with the paragraph's formats, then its text, which spares
/// formatting the paragraph once more after it was inserted.
///
/// Character formats are passed by pointer; the caller keeps them alive until
/// the next flush() (the run compares formats by address).
class DocumentBuilder
{
public:
    explicit DocumentBuilder(QTextDocument *doc);
    ~DocumentBuilder();
    DocumentBuilder(const DocumentBuilder &) = delete;
    DocumentBuilder &operator=(const DocumentBuilder &) = delete;

    void addText(QStringView text, const QTextCharFormat *format);
    void addLatin1(QLatin1StringView text, const QTextCharFormat *format);
    void addChar(QChar c, const QTextCharFormat *format);

    /// Inserts a picture (one character of the text).
    void addImage(const QTextImageFormat &image);

    /// Ends the current paragraph with the given format. `charFormat` becomes
    /// the format of an empty paragraph. `bulletLevel` is -1 for a paragraph
    /// without bullet, else its list level (0 the outermost).
    /// `numbered`: the list format of a numbered paragraph (bulletLevel is
    /// then its level); its list continues its numbers across other
    /// paragraphs until an item of a level above it comes.
    void endParagraph(const QTextBlockFormat &block, int bulletLevel, const QTextCharFormat *charFormat,
                      const QTextListFormat *numbered = nullptr);
    /// Formats the last paragraph unless the data ended with a paragraph mark.
    void finish(const QTextBlockFormat &block, int bulletLevel, const QTextCharFormat *charFormat,
                const QTextListFormat *numbered = nullptr);
    /// False right after a paragraph end: nothing has been added since.
    bool paragraphOpen() const { return !m_breakPending; }
    /// True while the current paragraph has no text or picture yet.
    bool paragraphEmpty() const { return m_blockEmpty; }
    QTextDocument *document() const { return m_doc; }

    /// Tables. startTable() ends nothing: the table goes after the paragraph
    /// before it, and at the document's or a cell's start or right after
    /// another table after an empty paragraph marked docformat::kTableGap.
    /// It has one row of `columns` cells, and the cursor is in its first
    /// cell. Started while a table is open, it goes into the cell the cursor
    /// is in, and the calls below act on it until it ends.
    void startTable(const QTextTableFormat &format, int columns);
    /// A new row after the current one (rows are added in growing steps and
    /// the spare ones dropped at the end, so that a long table is not
    /// rebuilt for each row); the cursor is in its first cell.
    void startRow();
    /// Gives a cell of the current row its format (its spans stay).
    void setCellFormat(int column, const QTextTableCellFormat &format);
    /// Ends the paragraph the cursor is in as its cell's last.
    void endCell(const QTextBlockFormat &block, int bulletLevel, const QTextCharFormat *charFormat,
                 const QTextListFormat *numbered = nullptr);
    /// Puts the cursor at the start of cell `column` of the current row,
    /// adding columns to the table when it has fewer.
    void moveToCell(int column);
    /// Ends the table; the cursor is in the paragraph after it, and the
    /// table around it (if any) is the current one again.
    void endTable();
    QTextTable *table() const { return m_table; }
    /// Nothing came yet after the table that just ended.
    bool afterTable() const { return m_afterTable; }
    int tableRow() const { return m_tableRow; }
    /// Inserts the pending run; afterwards earlier format pointers may go.
    void flush();

private:
    void startRun(const QTextCharFormat *format);
    void insertOwedBlock(const QTextBlockFormat &block, const QTextCharFormat &charFormat);
    void formatBlock(const QTextBlockFormat &block, int bulletLevel, const QTextCharFormat *charFormat,
                     const QTextListFormat *numbered);
    void addToList(int bulletLevel);
    void addToNumberedList(int level, const QTextListFormat &format);
    /// The format of the last character in the document (what the cursor
    /// at its end would give a new paragraph), kept without asking the
    /// document each time.
    const QTextCharFormat &lastCharFormat();
    void setLastCharFormat(const QTextCharFormat &format);

    QTextDocument *m_doc;
    QTextCursor m_cursor;
    bool m_undo;
    QString m_run;
    const QTextCharFormat *m_runFormat = nullptr;
    bool m_breakPending = false; ///< a paragraph ended and nothing came after it yet
    bool m_blockOwed = false;    ///< a paragraph ended and its break is not inserted yet
    QTextCharFormat m_last;
    bool m_lastKnown = false;
    bool m_blockEmpty = true;
    bool m_finished = false;
    QTextTable *m_table = nullptr;
    int m_tableRow = 0;
    /// The format last given to a column's cells and the index the
    /// document keeps it under.
    struct CellFormat
    {
        QTextTableCellFormat format;
        int index = -1;
    };
    std::vector<CellFormat> m_cellFormats;
    struct OuterTable
    {
        QTextTable *table;
        int row;
        std::vector<CellFormat> cellFormats;
    };
    std::vector<OuterTable> m_outerTables; ///< the tables around m_table, the outermost first
    bool m_afterTable = false; ///< nothing came yet after the table that just ended
    static constexpr int kLevels = 9;
    QTextList *m_lists[kLevels] = {}; ///< the open list of each level
    int m_listBlocks[kLevels] = {};
    bool m_previousBullet = false;
    struct NumberedLists
    {
        QTextList *lists[kLevels] = {};
        int blocks[kLevels] = {};
    };
    QHash<int, NumberedLists> m_numbered; ///< the open lists of each numbered list (kListGroup)
};

} // namespace rtf
