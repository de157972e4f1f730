/*
 * Turns clipboard data into text for the document and builds clipboard data from a selection. On
 * paste, insert tries each RTF type, then the control's own rich text or HTML, then plain text; a
 * rich source is parsed into a scratch document, rewritten by Normalizer into a clean document
 * that holds only the character properties, paragraph layout, bullet lists and tables the model
 * keeps, and then written at the cursor by insertDocument in one edit block. On copy,
 * copySelection writes the selection into a separate document, which RtfMimeData keeps so it can
 * write RTF only when asked. A paragraph carrying docformat::kTableGap stands before a table that
 * opens a document or cell, and insertDocument skips such paragraphs.
 */
#include "model/pasteimport.h"
#include "model/textchars.h"

#include "model/docformat.h"
#include "model/rtf/rtfreader.h"
#include "model/rtf/rtfwriter.h"

#include <QBrush>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <memory>

namespace pasteimport {

namespace {

/// The hanging indent a bulleted paragraph gets at least, in twips.
constexpr int kMinBulletHang = 200;

// Disc, circle and square count as bullets; numbered styles do not, so block() writes their item
// marker as literal text.
bool isBulletStyle(QTextListFormat::Style s)
{
    return s == QTextListFormat::ListDisc || s == QTextListFormat::ListCircle || s == QTextListFormat::ListSquare;
}

/// Point size of an imported character format, or 0 when it names none.
double pointSize(const QTextCharFormat &f, const QFont &base)
{
    // An explicit point size wins over every other way of giving a size.
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        return f.fontPointSize();
    // Pixels become points at 0.75 each, so 16 px gives 12 pt.
    if (f.hasProperty(QTextFormat::FontPixelSize) && f.intProperty(QTextFormat::FontPixelSize) > 0)
        return f.intProperty(QTextFormat::FontPixelSize) * 0.75; // CSS pixels at 96 dpi
    if (f.hasProperty(QTextFormat::FontSizeAdjustment)) {
        // The factors Qt applies to HTML's relative sizes (small ... xxx-large).
        static const double factors[7] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
        // The adjustment is shifted by 2 to index the table and clamped to 0..6, so adjustment 1
        // gives index 3 and 1.2 times the base size; an adjustment of 9 clamps to 2.4 times.
        const int index = std::clamp(f.intProperty(QTextFormat::FontSizeAdjustment) + 2, 0, 6);
        // A base font sized in pixels reports no point size, so 11 pt is used in its place.
        const double basePt = base.pointSizeF() > 0 ? base.pointSizeF() : 11.0;
        return basePt * factors[index];
    }
    return 0;
}

/// The part of a character format the model holds.
QTextCharFormat cleanCharFormat(const QTextCharFormat &shown, const QFont &base)
{
    // A pasted field is its result's text in the result's own formatting:
    // a link loses the look it was shown with.
    const QTextCharFormat in = docformat::withoutLinkLook(shown);
    // Starts empty, so only the properties set below reach the model and everything else comes
    // from the text around the insertion.
    QTextCharFormat f;
    QStringList families = in.fontFamilies().toStringList();
    // Falls back to the single-family property when no family list is set.
    if (families.isEmpty() && in.hasProperty(QTextFormat::FontFamily))
        families = QStringList{in.stringProperty(QTextFormat::FontFamily)};
    // Only the first family is kept, cut to docformat::kMaxFaceName characters and trimmed; an
    // empty name sets none.
    if (!families.isEmpty() && !families.first().isEmpty())
        f.setFontFamilies(QStringList{families.first().left(docformat::kMaxFaceName).trimmed()});
    const double pt = pointSize(in, base);
    if (pt > 0)
        f.setFontPointSize(qRound(pt * 20.0) / 20.0);
    if (in.hasProperty(QTextFormat::ForegroundBrush) && in.foreground().style() != Qt::NoBrush)
        f.setForeground(QBrush(in.foreground().color()));
    if (in.hasProperty(QTextFormat::FontWeight))
        f.setFontWeight(in.fontWeight() >= QFont::Bold ? QFont::Bold : QFont::Normal);
    if (in.hasProperty(QTextFormat::FontItalic))
        f.setFontItalic(in.fontItalic());
    // Either underline property counts, whichever the parser set.
    if (in.hasProperty(QTextFormat::TextUnderlineStyle) || in.hasProperty(QTextFormat::FontUnderline))
        f.setFontUnderline(in.fontUnderline());
    if (in.hasProperty(QTextFormat::FontStrikeOut))
        f.setFontStrikeOut(in.fontStrikeOut());
    return f;
}

/// Writes a source document into a clean one, paragraph by paragraph.
class Normalizer
{
public:
    // m_out starts at the beginning of the target, in its one empty paragraph, which the first
    // openParagraph reuses.
    Normalizer(const QTextDocument &source, QTextDocument *target, const QFont &base)
        : m_source(source), m_out(target), m_base(base)
    {
    }

    void run()
    {
        m_out.beginEditBlock();
        // The root frame is walked with paragraphs keeping their own layout; only frames inside
        // table cells are walked as plain paragraphs.
        walkFrame(m_source.rootFrame(), false);
        m_out.endEditBlock();
    }

private:
    // What opening a paragraph needs: its block format, whether it joins a bulleted list, and the
    // character format of its empty end.
    struct Para
    {
        QTextBlockFormat format;
        bool bullet = false;
        QTextCharFormat charFormat;
    };

    /// Blocks and child frames in document order. A frame needs a block
    /// before and after it; when those are empty they are not the source's
    /// paragraphs but Qt's, and are left out.
    void walkFrame(QTextFrame *frame, bool plainParagraphs)
    {
        // Set after a frame so that the empty block Qt puts after it is skipped on the next
        // iteration.
        QTextFrame *previousFrame = nullptr;
        for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                // Only tables directly in the root frame stay tables; a table inside another frame
                // is flattened into tab-separated text.
                if (auto *table = qobject_cast<QTextTable *>(child); table && frame == m_source.rootFrame())
                    copyTable(table);
                else if (table)
                    flattenTable(table);
                else
                    walkFrame(child, plainParagraphs);
                previousFrame = child;
                continue;
            }
            const QTextBlock b = it.currentBlock();
            QTextFrame::iterator next = it;
            ++next;
            const bool beforeFrame = !next.atEnd() && next.currentFrame();
            const bool afterFrame = previousFrame != nullptr;
            previousFrame = nullptr;
            // A length of 1 is only the paragraph separator, so the block is empty; an empty block
            // next to a frame is dropped.
            if (b.length() <= 1 && (beforeFrame || afterFrame))
                continue;
            block(b, plainParagraphs);
        }
    }

    /// A table stays a table (its widths, borders and merges), its cells'
    /// paragraphs cleaned as any others, and so do tables in its cells.
    void copyTable(QTextTable *table)
    {
        // An unused paragraph before the table, at the start of the document or a cell, is marked
        // so insertDocument leaves it out.
        if (!m_started) {
            // The paragraph the document needs before a table at its (or a
            // cell's) start.
            QTextBlockFormat gap;
            gap.setProperty(docformat::kTableGap, true);
            m_out.setBlockFormat(gap);
        }
        QTextTable *out = m_out.insertTable(table->rows(), table->columns(), table->format());
        // All merges are made before any text goes in, so each merged cell is filled once from its
        // anchor cell.
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // Only the top-left cell of a span starts a merge; the positions it covers report
                // the same anchor and are skipped.
                if (cell.row() == r && cell.column() == c && (cell.rowSpan() > 1 || cell.columnSpan() > 1))
                    out->mergeCells(r, c, cell.rowSpan(), cell.columnSpan());
            }
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                QTextTableCell target = out->cellAt(r, c);
                target.setFormat(cell.format());
                // The cursor moves into the target cell and the paragraph state resets, so the
                // cell's empty first block is reused and no list continues from outside the cell.
                m_out = target.firstCursorPosition();
                m_started = false;
                m_list = nullptr;
                m_previousBullet = false;
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                    if (auto *inner = qobject_cast<QTextTable *>(it.currentFrame()))
                        copyTable(inner); // a table in the cell stays one
                    else if (QTextFrame *child = it.currentFrame())
                        frameInCell(child);
                    else if (!docformat::isTableGap(it.currentBlock()))
                        block(it.currentBlock(), false);
                }
            }
        // Moves into the paragraph Qt places after every table.
        m_out.setPosition(out->lastPosition() + 1);
        m_started = false; // the paragraph after the table is the next one
        m_list = nullptr;
        m_previousBullet = false;
    }

    /// A table or other frame in a table's cell: its text.
    void frameInCell(QTextFrame *child)
    {
        // Nested tables inside a cell's frames flatten; other frames are walked with plain
        // paragraphs, losing indents, alignment and bullets.
        if (auto *inner = qobject_cast<QTextTable *>(child))
            flattenTable(inner);
        else
            walkFrame(child, true);
    }

    /// Rows become paragraphs, cells tab-separated text. A cell spanning
    /// several columns still leaves a tab for each, so columns line up.
    void flattenTable(QTextTable *table)
    {
        for (int r = 0; r < table->rows(); ++r) {
            // Each row opens one paragraph with default layout.
            openParagraph(Para{});
            for (int c = 0; c < table->columns(); ++c) {
                // A tab goes before every column after the first, even covered ones: a row with A
                // spanning columns 0–1 and B in column 2 becomes "A\t\tB".
                if (c > 0)
                    m_out.insertText(QStringLiteral("\t"), m_lastChar);
                const QTextTableCell cell = table->cellAt(r, c);
                // Positions covered by a span, or invalid, leave only their tab.
                if (!cell.isValid() || cell.row() != r || cell.column() != c)
                    continue;
                bool first = true;
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                    if (QTextFrame *child = it.currentFrame()) {
                        frameInCell(child);
                        first = false;
                        continue;
                    }
                    const QTextBlock b = it.currentBlock();
                    // A cell's first block joins the row's paragraph; later non-empty blocks open
                    // plain paragraphs of their own, and the row's following cells continue in the
                    // last one opened.
                    if (first)
                        blockText(b, Para{}, QString());
                    else if (b.length() > 1)
                        block(b, true);
                    first = false;
                }
            }
        }
    }

    Para paraOf(const QTextBlock &b) const
    {
        Para p;
        const QTextBlockFormat in = b.blockFormat();
        const QTextList *list = b.textList();
        docformat::setAlignment(p.format, docformat::alignment(in));
        docformat::TwipIndents ind = docformat::indents(in);
        // List nesting and block indent levels both become left indent, converted from the
        // source's indent width in pixels to twips.
        const int levels = in.indent() + (list ? list->format().indent() : 0);
        ind.li += docformat::pxToTwips(levels * m_source.indentWidth());
        p.bullet = list && isBulletStyle(list->format().style());
        if (p.bullet && -ind.fi < kMinBulletHang) {
            ind.li += ind.fi + kMinBulletHang;
            ind.fi = -kMinBulletHang;
        }
        docformat::setIndents(p.format, ind);
        docformat::setBulletLayout(p.format, p.bullet);
        p.charFormat = cleanCharFormat(b.charFormat(), m_base);
        return p;
    }

    void block(const QTextBlock &b, bool plainParagraph)
    {
        const Para p = plainParagraph ? Para{QTextBlockFormat(), false, cleanCharFormat(b.charFormat(), m_base)}
                                      : paraOf(b);
        QString number;
        // A numbered item leaves its list; its marker, such as "1.", and a tab become plain text
        // at the paragraph's start.
        if (!plainParagraph && b.textList() && !p.bullet)
            number = b.textList()->itemText(b) + QLatin1Char('\t');
        openParagraph(p);
        blockText(b, p, number);
    }

    /// The block's text into the current paragraph; its line breaks open
    /// further paragraphs of the same format.
    void blockText(const QTextBlock &b, const Para &p, const QString &prefix)
    {
        // The prefix takes the format of the first kept fragment; with no kept fragment it is
        // written afterwards in the paragraph's character format.
        bool prefixDone = prefix.isEmpty();
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Pictures are left out.
            if (!frag.isValid() || frag.charFormat().isImageFormat())
                continue;
            const QTextCharFormat cf = cleanCharFormat(frag.charFormat(), m_base);
            if (!prefixDone) {
                m_out.insertText(prefix, cf);
                prefixDone = true;
            }
            const QString text = frag.text();
            QString run;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const char16_t u = text.at(i).unicode();
                if (textchars::isLineBreak(u)) {
                    // CR followed by LF counts as one break, not two paragraphs.
                    if (u == '\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                        ++i;
                    m_out.insertText(run, cf);
                    run.clear();
                    // Each line break inside the block opens a further paragraph with the same
                    // layout and bullet.
                    openParagraph(p);
                } else if (!textchars::isDropped(u)) {
                    run += QChar(u);
                }
            }
            m_out.insertText(run, cf);
            // Remembered so flattenTable writes its tabs in the last text's format.
            m_lastChar = cf;
        }
        if (!prefixDone)
            m_out.insertText(prefix, p.charFormat);
    }

    void openParagraph(const Para &p)
    {
        // The first paragraph reuses the block the cursor is in, so no empty paragraph is left in
        // front; every later one is inserted.
        if (m_started)
            m_out.insertBlock(p.format, p.charFormat);
        else {
            m_out.setBlockFormat(p.format);
            m_out.setBlockCharFormat(p.charFormat);
        }
        m_started = true;
        m_lastChar = p.charFormat;
        if (p.bullet) {
            // Bullets join the current list only when the paragraph before was also a bullet;
            // anything in between starts a new list.
            if (m_list && m_previousBullet) {
                m_list->add(m_out.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(QTextListFormat::ListDisc);
                lf.setIndent(0); // the block's own margins place the text
                m_list = m_out.createList(lf);
            }
        }
        m_previousBullet = p.bullet;
    }

    const QTextDocument &m_source;
    QTextCursor m_out;
    QFont m_base;
    // Whether the paragraph at m_out is already in use; false at the start, in a fresh cell and
    // after a table.
    bool m_started = false;
    bool m_previousBullet = false;
    // The list bullets are being added to; cleared on entering or leaving a table.
    QTextList *m_list = nullptr;
    // Character format of the last text written, used for flattened tables' tabs.
    QTextCharFormat m_lastChar;
};

/// Copied selection: the control's own formats plus RTF, written lazily
/// since most pastes never ask for it. The plain text is taken at once from
/// the copy: asking the control's own data for it would have it write HTML
/// and ODF of the whole selection first.
class RtfMimeData : public QMimeData
{
public:
    // Takes ownership of base, which may be null, and copies the selection at once, so edits made
    // after the copy do not change what is pasted.
    RtfMimeData(QMimeData *base, const QTextCursor &cursor) : m_base(base), m_doc(std::make_unique<QTextDocument>())
    {
        m_doc->setUndoRedoEnabled(false);
        copySelection(cursor, m_doc.get());
        m_text = m_doc->toPlainText();
    }

    QStringList formats() const override
    {
        QStringList f = m_base ? m_base->formats() : QStringList();
        // Only the first RTF type is offered, on top of the base's own formats.
        f.append(rtfMimeTypes().first());
        return f;
    }

    bool hasFormat(const QString &type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString &type, QMetaType preferred) const override
    {
        if (type == rtfMimeTypes().first()) {
            // RTF is written on the first request and kept in the mutable cache for later ones.
            if (m_rtf.isNull())
                m_rtf = rtf::write(*m_doc);
            return m_rtf;
        }
        // Plain text comes from the copy taken in the constructor rather than from the base.
        if (type == QLatin1String("text/plain"))
            return m_text;
        if (m_base && m_base->hasFormat(type))
            return m_base->data(type);
        return QMimeData::retrieveData(type, preferred);
    }

private:
    // Owned: deleted with this object.
    std::unique_ptr<QMimeData> m_base;
    std::unique_ptr<QTextDocument> m_doc;
    QString m_text;
    mutable QByteArray m_rtf;
};

} // namespace

QStringList rtfMimeTypes()
{
    // All three are read on paste, in this order; only the first is offered on copy.
    return {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"), QStringLiteral("text/richtext")};
}

QString cleanText(QStringView text)
{
    return textchars::normalize(text);
}

bool canImport(const QMimeData *source, bool acceptRich)
{
    if (!source)
        return false;
    // Non-empty plain text is enough whether or not rich content is accepted.
    if (source->hasText() && !source->text().isEmpty())
        return true;
    if (!acceptRich)
        return false;
    if (source->hasHtml() || source->hasFormat(QStringLiteral("application/x-qrichtext")))
        return true;
    const QStringList rtf = rtfMimeTypes();
    return std::any_of(rtf.begin(), rtf.end(), [&](const QString &t) { return source->hasFormat(t); });
}

bool insert(QTextCursor &cursor, const QMimeData *source, bool acceptRich, const QFont &base)
{
    if (!source)
        return false;
    QTextDocument clean;
    clean.setUndoRedoEnabled(false);
    bool rich = false;
    if (acceptRich) {
        // The first RTF type that rtf::read parses is used; a failed read tries the next type.
        for (const QString &type : rtfMimeTypes()) {
            if (!source->hasFormat(type))
                continue;
            QTextDocument doc;
            doc.setUndoRedoEnabled(false);
            if (rtf::read(source->data(type), &doc)) {
                normalize(doc, &clean, base);
                rich = true;
                break;
            }
        }
    }
    if (acceptRich && !rich) {
        QString html;
        if (source->hasFormat(QStringLiteral("application/x-qrichtext")))
            html = QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />")
                   + QString::fromUtf8(source->data(QStringLiteral("application/x-qrichtext")));
        else if (source->hasHtml())
            html = source->html();
        if (!html.isEmpty()) {
            // The document is only read, never laid out or drawn: nothing a
            // picture names is loaded, as pictures are left out anyway.
            QTextDocument doc;
            doc.setUndoRedoEnabled(false);
            doc.setHtml(html);
            normalize(doc, &clean, base);
            rich = true;
        }
    }
    if (rich) {
        // A rich source that normalizes to nothing returns false without falling back to its plain
        // text.
        if (clean.isEmpty())
            return false;
        insertDocument(cursor, clean);
        return true;
    }
    // Plain text, when nothing rich was accepted or found, is normalized by textchars.
    const QString text = cleanText(source->text());
    if (text.isEmpty())
        return false;
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    cursor.insertText(text); // in the format at the insertion point
    cursor.endEditBlock();
    return true;
}

namespace {

void insertFragments(QTextCursor &cursor, const QTextBlock &b)
{
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // Each fragment keeps its own format.
        cursor.insertText(f.text(), f.charFormat());
    }
}

/// Cells of a table (rows r0.., columns c0.., `rows` x `columns` of them;
/// all by default) as a table at the cursor, which is then in the paragraph
/// after it. Merges within the cells stay, and so do tables in the cells.
void insertTable(QTextCursor &cursor, const QTextTable &source, int r0 = 0, int c0 = 0, int rows = -1, int columns = -1)
{
    const QTextDocument &doc = *source.document();
    rows = rows < 0 ? source.rows() : rows;
    columns = columns < 0 ? source.columns() : columns;
    QTextTableFormat format = source.format();
    // With a subset of columns, widths are sliced to those columns and row definitions, which
    // describe every cell, are dropped.
    if (columns != source.columns()) {
        QList<QTextLength> widths = format.columnWidthConstraints();
        format.setColumnWidthConstraints(widths.mid(c0, columns));
        format.clearProperty(docformat::kTableRowDefs); // they define other cells
        const QList<int> grid = format.property(docformat::kTableGrid).value<QList<int>>();
        // The grid holds one boundary more than there are columns: 4 columns give 5 entries, and
        // columns 1–2 take entries 1 to 3.
        if (grid.size() == source.columns() + 1)
            format.setProperty(docformat::kTableGrid, QVariant::fromValue(grid.mid(c0, columns + 1)));
        else
            format.clearProperty(docformat::kTableGrid);
    } else if (r0 > 0 || rows != source.rows()) {
        const QByteArrayList defs = format.property(docformat::kTableRowDefs).value<QByteArrayList>();
        // With only rows cut, row definitions are sliced from r0, clamped to the last one: 3
        // definitions and r0 = 5 start at index 2.
        if (!defs.isEmpty())
            format.setProperty(docformat::kTableRowDefs, QVariant::fromValue(defs.mid(std::min<qsizetype>(r0, defs.size() - 1), rows)));
    }
    QTextTable *table = cursor.insertTable(rows, columns, format);
    // A merge is kept only when its whole span lies inside the copied range; a span the range cuts
    // through comes out as separate cells.
    auto inside = [&](const QTextTableCell &cell) {
        return cell.row() >= r0 && cell.column() >= c0 && cell.row() + cell.rowSpan() <= r0 + rows
               && cell.column() + cell.columnSpan() <= c0 + columns;
    };
    for (int r = r0; r < r0 + rows; ++r)
        for (int c = c0; c < c0 + columns; ++c) {
            const QTextTableCell cell = source.cellAt(r, c);
            if (cell.row() == r && cell.column() == c && (cell.rowSpan() > 1 || cell.columnSpan() > 1) && inside(cell))
                table->mergeCells(r - r0, c - c0, cell.rowSpan(), cell.columnSpan());
        }
    for (int r = r0; r < r0 + rows; ++r)
        for (int c = c0; c < c0 + columns; ++c) {
            const QTextTableCell cell = source.cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            QTextTableCell target = table->cellAt(r - r0, c - c0);
            target.setFormat(cell.format());
            QTextCursor in = target.firstCursorPosition();
            bool first = true;
            for (QTextBlock b = doc.findBlock(cell.firstPosition()); b.isValid() && b.position() <= cell.lastPosition();
                 b = b.next()) {
                // A table in the cell stays one; the paragraph after it is the
                // next one.
                QTextFrame *frame = doc.frameAt(b.position());
                // Climbs to the frame directly in the source table, so a table nested deeper is
                // found through its outermost table in this cell.
                while (frame && frame != &source && frame->parentFrame() != &source)
                    frame = frame->parentFrame();
                if (auto *inner = qobject_cast<QTextTable *>(frame); inner && inner != &source) {
                    insertTable(in, *inner);
                    // Jumps to the inner table's last block; the loop's next step passes beyond
                    // it, and the following paragraph starts as a cell's first.
                    b = doc.findBlock(inner->lastPosition());
                    first = true;
                    continue;
                }
                QTextBlockFormat bf = b.blockFormat();
                // Detaches the copy from the source's list objects.
                bf.setObjectIndex(-1);
                // The cell's first block reuses the empty block Qt creates in each cell; later
                // blocks are inserted.
                if (!std::exchange(first, false))
                    in.insertBlock(bf, b.charFormat());
                else {
                    in.setBlockFormat(bf);
                    in.setBlockCharFormat(b.charFormat());
                }
                insertFragments(in, b);
            }
        }
    cursor.setPosition(table->lastPosition() + 1);
}

} // namespace

void insertDocument(QTextCursor &cursor, const QTextDocument &clean)
{
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    QTextList *list = nullptr;
    // A block without a list ends the current one; the first listed block may join the list of the
    // paragraph before the insertion when its style matches.
    auto joinList = [&](const QTextBlock &from) {
        const QTextList *source = from.textList();
        if (!source) {
            list = nullptr;
            return;
        }
        if (!list) {
            // Continue a bulleted list just before, as the control does.
            const QTextBlock before = cursor.block().previous();
            if (before.isValid() && before.textList()
                && before.textList()->format().style() == source->format().style())
                list = before.textList();
        }
        if (list)
            list->add(cursor.block());
        else
            list = cursor.createList(source->format());
    };
    // Tables go in as tables, except into a table's cell, where their cells
    // are paragraphs of that cell.
    const bool intoTable = cursor.currentTable() != nullptr;
    bool afterTable = false; // the cursor is in the paragraph after a table just inserted
    for (QTextBlock b = clean.begin(); b.isValid(); b = b.next()) {
        if (docformat::isTableGap(b))
            continue;
        if (auto *table = qobject_cast<QTextTable *>(clean.frameAt(b.position())); table && !intoTable) {
            insertTable(cursor, *table);
            // Skips the table's blocks; the next block starts the paragraph after the table.
            b = clean.findBlock(table->lastPosition());
            afterTable = true;
            list = nullptr;
            continue;
        }
        QTextBlockFormat bf = b.blockFormat();
        bf.setObjectIndex(-1);
        // Every block after the first opens a new paragraph.
        if (b != clean.begin() && !afterTable) {
            cursor.insertBlock(bf, b.charFormat());
            // The first block, or the one after a table, takes over an empty paragraph; into a
            // non-empty paragraph its text joins that paragraph, keeping the paragraph's layout
            // and list.
            joinList(b);
        } else if (cursor.block().length() <= 1) {
            // Into an empty paragraph: it becomes the pasted one.
            if (QTextList *old = cursor.block().textList())
                old->remove(cursor.block());
            cursor.setBlockFormat(bf);
            cursor.setBlockCharFormat(b.charFormat());
            joinList(b);
        }
        afterTable = false;
        insertFragments(cursor, b);
    }
    cursor.endEditBlock();
}

void normalize(const QTextDocument &source, QTextDocument *target, const QFont &base)
{
    // Any earlier content of the target is discarded first.
    target->clear();
    Normalizer(source, target, base).run();
}

QMimeData *withRtf(QMimeData *base, const QTextCursor &cursor)
{
    // Without a selection base is returned unchanged; otherwise the wrapper takes ownership of it.
    if (!cursor.hasSelection())
        return base;
    return new RtfMimeData(base, cursor);
}

void copySelection(const QTextCursor &cursor, QTextDocument *target)
{
    target->clear();
    if (!cursor.hasSelection())
        return;
    const QTextDocument *doc = cursor.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextCursor out(target);
    out.beginEditBlock();
    // A selection of table cells copies just those cells, as a table after a gap paragraph.
    if (cursor.hasComplexSelection()) {
        // Cells of a table: those cells, as a table.
        int r0 = 0, rows = 0, c0 = 0, columns = 0;
        cursor.selectedTableCells(&r0, &rows, &c0, &columns);
        QTextBlockFormat gap;
        gap.setProperty(docformat::kTableGap, true);
        out.setBlockFormat(gap);
        insertTable(out, *cursor.currentTable(), r0, c0, rows, columns);
        out.endEditBlock();
        return;
    }
    QTextList *list = nullptr;
    const QTextList *sourceList = nullptr;
    bool afterTable = false;
    // Walks from the block holding the start to the one holding the end.
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        // A table the selection holds whole is copied as a table.
        if (auto *table = qobject_cast<QTextTable *>(doc->frameAt(b.position()));
            table && table->firstPosition() > start && table->lastPosition() < end) {
            // The gap paragraph is written only when the table would otherwise open the copy.
            if (b.position() <= start || out.block().length() == 1) {
                QTextBlockFormat gap;
                gap.setProperty(docformat::kTableGap, true);
                out.setBlockFormat(gap);
            }
            insertTable(out, *table);
            b = doc->findBlock(table->lastPosition());
            afterTable = true;
            list = nullptr;
            continue;
        }
        QTextBlockFormat bf = b.blockFormat();
        bf.setObjectIndex(-1);
        // The first block, and the one right after a table, reuse the current paragraph instead of
        // inserting one.
        if (b.position() <= start || std::exchange(afterTable, false)) {
            out.setBlockFormat(bf);
            out.setBlockCharFormat(b.charFormat());
        } else {
            out.insertBlock(bf, b.charFormat());
        }
        // Consecutive blocks of one source list share one new list; a change of source list starts
        // another.
        if (!b.textList()) {
            list = nullptr;
        } else if (list && b.textList() == sourceList) {
            list->add(out.block());
        } else {
            list = out.createList(b.textList()->format());
            sourceList = b.textList();
        }
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Fragments are clipped to the selection: a fragment at 10 of length 8 with selection
            // 12–15 copies mid(2, 3).
            const int from = std::max(start, f.position());
            const int to = std::min(end, f.position() + f.length());
            if (from < to)
                out.insertText(f.text().mid(from - f.position(), to - from), f.charFormat());
        }
    }
    out.endEditBlock();
}

} // namespace pasteimport
