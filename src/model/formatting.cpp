#include "model/formatting.h"

#include "model/docformat.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <vector>

namespace formatting {

namespace {

void removeFromList(QTextCursor &c, const QTextBlock &block)
{
    if (QTextList *list = block.textList()) {
        list->remove(block);
        QTextBlockFormat bf = block.blockFormat();
        bf.setObjectIndex(-1);
        c.setPosition(block.position());
        c.setBlockFormat(bf);
    }
}

/// Characters merged at a time when someone hears the progress.
constexpr int kMergePiece = 256 * 1024;

/// Merges `f` into the selection of `c`; with someone to hear the progress,
/// piece by piece in one edit block (one undo step), reporting how many
/// characters are done.
void mergeInPieces(QTextCursor c, const QTextCharFormat &f, const Progress &progress)
{
    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    if (!progress || end - start <= kMergePiece) {
        c.mergeCharFormat(f);
        return;
    }
    c.beginEditBlock();
    QTextCursor piece(c.document());
    for (int from = start; from < end; from += kMergePiece) {
        const int to = std::min(end, from + kMergePiece);
        piece.setPosition(from);
        piece.setPosition(to, QTextCursor::KeepAnchor);
        piece.mergeCharFormat(f);
        report(progress, to - start, end - start);
    }
    c.endEditBlock();
}

} // namespace

CharFormat selectionFormat(const QTextCursor &c)
{
    const QTextDocument *doc = c.document();
    const QFont base = doc->defaultFont();
    if (!c.hasSelection())
        return docformat::charFormat(c.charFormat(), base);

    // One pass over the fragments; each distinct format is read once.
    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    bool first = true;
    CharFormat result;
    int style = ~0;
    std::vector<signed char> styleOfFormat; // -1: not read yet
    const QTextBlock firstBlock = doc->findBlock(start);
    const QTextBlock last = doc->findBlock(end);
    for (QTextBlock b = firstBlock; b.isValid(); b = b.next()) {
        // Only the first and last paragraph can stick out of the selection;
        // a fragment's position costs a tree walk, so the others skip it.
        const bool edge = b == firstBlock || b == last;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (edge && (f.position() + f.length() <= start || f.position() >= end))
                continue;
            const int index = f.charFormatIndex();
            if (index < 0)
                continue;
            if (size_t(index) >= styleOfFormat.size())
                styleOfFormat.resize(size_t(index) + 1, -1);
            signed char &known = styleOfFormat[size_t(index)];
            if (known < 0) {
                const CharFormat cf = docformat::charFormat(f.charFormat(), base);
                known = static_cast<signed char>(cf.style);
                if (first)
                    result = cf;
            }
            first = false;
            style &= known;
        }
        if (b == last)
            break;
    }
    if (first) // only paragraph breaks selected
        return docformat::charFormat(c.charFormat(), base);
    result.style = style;
    return result;
}

void mergeCharFormat(QTextCursor c, const CharFormat &format, int changedFields, const Progress &progress)
{
    QTextDocument *doc = c.document();
    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    const QTextBlock last = doc->findBlock(end);
    struct Run
    {
        int start, end;
        QTextCharFormat format;
    };
    // The selected runs, each paragraph break with its own format (the next
    // paragraph's, which an empty paragraph shows).
    const auto runsOfSelection = [&] {
        std::vector<Run> runs;
        for (QTextBlock b = doc->findBlock(start); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fr = it.fragment();
                const int s = std::max(start, fr.position());
                const int e = std::min(end, fr.position() + fr.length());
                if (s < e)
                    runs.push_back({s, e, fr.charFormat()});
            }
            // (A table's cell bounds are the cells' own: left alone.)
            const int separator = b.position() + b.length() - 1;
            if (b.next().isValid() && separator >= start && separator < end
                && doc->characterAt(separator) == QChar::ParagraphSeparator)
                runs.push_back({separator, separator + 1, b.next().charFormat()});
            if (b == last)
                break;
        }
        return runs;
    };

    // Merging adds properties but cannot take any away: an automatic colour
    // (no colour of its own) and the look a link was given for showing (which
    // becomes the text's own once changed) are worked out run by run, and
    // each run is written once (a range formatted twice in one step is not
    // redone right).
    bool perRun = changedFields & CharField::FColor && format.autoColor;
    if (!perRun) {
        for (QTextBlock b = doc->findBlock(start); b.isValid() && !perRun; b = b.next()) {
            for (auto it = b.begin(); !it.atEnd() && !perRun; ++it)
                perRun = it.fragment().charFormat().hasProperty(docformat::kLinkLook);
            if (b == last)
                break;
        }
    }
    if (!perRun) {
        QTextCharFormat f;
        docformat::applyCharFormat(format, changedFields, f);
        mergeInPieces(c, f, progress);
        return;
    }
    c.beginEditBlock();
    std::vector<Run> runs = runsOfSelection();
    for (size_t i = 0; i < runs.size(); ++i) {
        Run &run = runs[i];
        QTextCursor r(doc);
        r.setPosition(run.start);
        r.setPosition(run.end, QTextCursor::KeepAnchor);
        docformat::applyCharFormat(format, changedFields, run.format);
        r.setCharFormat(run.format);
        if ((i + 1) % 1024 == 0)
            report(progress, run.end - start, end - start);
    }
    c.endEditBlock();
}

void setStyle(QTextCursor cursor, int flag, bool on, const Progress &progress)
{
    QTextCharFormat f;
    switch (flag) {
    case CharFormat::Bold: f.setFontWeight(on ? QFont::Bold : QFont::Normal); break;
    case CharFormat::Italic: f.setFontItalic(on); break;
    case CharFormat::Underline: f.setFontUnderline(on); break;
    case CharFormat::StrikeOut: f.setFontStrikeOut(on); break;
    default: return;
    }
    mergeInPieces(cursor, f, progress);
}

ParaFormat paragraphFormat(const QTextCursor &c)
{
    const QTextBlock b = c.document()->findBlock(c.selectionStart());
    return docformat::paraFormat(b.blockFormat(), b.textList() != nullptr);
}

void setParagraphFormat(const QTextCursor &sel, const ParaFormat &format, int changedFields)
{
    QTextDocument *doc = sel.document();
    const QTextBlock first = doc->findBlock(sel.selectionStart());
    const QTextBlock last = doc->findBlock(sel.selectionEnd());
    const int fieldsButNumbering = changedFields & ~ParaField::FNumbering;

    QTextCursor c(doc);
    c.beginEditBlock();
    QTextList *list = nullptr;
    if (changedFields & ParaField::FNumbering && format.numbering == ParaFormat::Bullet) {
        // Join the bulleted list just before, if there is one, as a word
        // processor continues a list.
        const QTextBlock before = first.previous();
        if (before.isValid() && before.textList() &&
            before.textList()->format().style() == QTextListFormat::ListDisc)
            list = before.textList();
    }
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        QTextBlockFormat bf = b.blockFormat();
        docformat::applyParaFormat(format, fieldsButNumbering, bf);
        if (changedFields & ParaField::FNumbering) {
            ParaFormat now = docformat::paraFormat(bf, false);
            if (format.numbering == ParaFormat::Bullet) {
                if (now.leftIndent < 10) {
                    now.leftIndent = 10;
                    docformat::applyParaFormat(now, ParaField::FLeftIndent, bf);
                }
            } else {
                now.leftIndent = 0;
                docformat::applyParaFormat(now, ParaField::FLeftIndent, bf);
            }
        }
        c.setPosition(b.position());
        if (changedFields & ParaField::FNumbering) {
            if (format.numbering == ParaFormat::Bullet) {
                if (!b.textList() || b.textList()->format().style() != QTextListFormat::ListDisc) {
                    removeFromList(c, b);
                    bf.setObjectIndex(-1);
                    c.setBlockFormat(bf);
                    if (!list) {
                        QTextListFormat lf;
                        lf.setStyle(QTextListFormat::ListDisc);
                        lf.setIndent(0);
                        list = c.createList(lf);
                        bf = b.blockFormat();
                    } else {
                        list->add(b);
                        bf = b.blockFormat();
                    }
                } else {
                    list = b.textList();
                    bf.setObjectIndex(b.blockFormat().objectIndex());
                }
            } else {
                removeFromList(c, b);
                bf.setObjectIndex(-1);
            }
            docformat::setBulletLayout(bf, format.numbering == ParaFormat::Bullet);
        }
        c.setBlockFormat(bf);
        if (b == last)
            break;
    }
    c.endEditBlock();
}

} // namespace formatting
