#include "model/replaceall.h"

#include "model/textchars.h"
#include "model/textdocument.h"
#include "model/textsearch.h"

#include <QCollator>
#include <QLocale>
#include <QTextDocument>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

/// Replacements between two reports of progress.
constexpr int kReportEvery = 1024;

bool hasBreak(QStringView s)
{
    for (const QChar c : s)
        if (textchars::isAnyBreak(c.unicode()))
            return true;
    return false;
}

/// Our positions of the selection of `cursor`.
int selectionStart(const TextDocument &doc, const QTextCursor &c) { return doc.toOurs(c.selectionStart()); }
int selectionLength(const TextDocument &doc, const QTextCursor &c)
{
    return c.hasSelection() ? doc.toOurs(c.selectionEnd()) - doc.toOurs(c.selectionStart()) : 0;
}

/// Replace-all one replacement at a time, for a find text holding a line
/// break, where a match can begin or end inside a paragraph break and so
/// select more or less than it matched. A match that selects nothing would be
/// found again and again behind each replacement; it ends the loop.
ReplaceAllResult replaceAllOneByOne(TextDocument &doc, QTextCursor c, const QString &findText,
                                   const QString &replaceText, TFindOptions options, const Progress &progress)
{
    ReplaceAllResult result;
    if (SelectionMatches(c, findText)) {
        TextDocument::replace(c, replaceText);
        ++result.replaced;
    }
    for (;;) {
        const std::optional<int> p =
            FindInDocument(doc, selectionStart(doc, c), selectionLength(doc, c), findText, options);
        if (!p)
            break;
        c.setPosition(doc.toQt(*p));
        c.setPosition(doc.toQt(std::min(*p + int(findText.size()), doc.length())), QTextCursor::KeepAnchor);
        if (selectionLength(doc, c) == 0)
            break;
        // All replacements are one undo step.
        TextDocument::replace(c, replaceText, result.replaced > 0);
        ++result.replaced;
        if (result.replaced % kReportEvery == 0)
            report(progress, c.position(), doc.textDocument()->characterCount());
    }
    report(progress, doc.textDocument()->characterCount(), doc.textDocument()->characterCount());
    result.caret = c;
    return result;
}

} // namespace

bool SelectionMatches(const QTextCursor &cursor, const QString &findText)
{
    if (findText.isEmpty() || !cursor.hasSelection())
        return false;
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(TextDocument::selectedText(cursor), findText) == 0;
}

// What a loop of ReplaceSelection and FindInEdit does, without copying the
// text for every match. Each search of that loop starts at the caret behind
// the last replacement and looks only forward, so it sees the text as it
// was from the end of the last match on, plus the one character in front of
// the caret that tells whether the caret stands at a word start. The scan
// therefore runs over one copy of the original text, left to right, with
// that character put in front of the part still to search. The replacements
// are then made in one edit block, from the first to the last.
ReplaceAllResult ReplaceAll(TextDocument &document, const QTextCursor &cursor, const QString &findText,
                            const QString &replaceText, TFindOptions options, const Progress &progress)
{
    options |= frDown;
    if (findText.isEmpty())
        return {};
    if (hasBreak(findText))
        return replaceAllOneByOne(document, cursor, findText, replaceText, options, progress);

    ReplaceAllResult result;
    QTextCursor selection = cursor;
    bool replaceSelection = SelectionMatches(selection, findText);
    QString text = document.text();
    int selStart = selectionStart(document, selection);
    int selEnd = selStart + selectionLength(document, selection);
    if (replaceSelection && hasBreak(QStringView(text).mid(selStart, selEnd - selStart))) {
        // A selection across paragraphs: replaced on its own, the rest from
        // behind it.
        TextDocument::replace(selection, replaceText);
        result.replaced = 1;
        result.caret = selection;
        replaceSelection = false;
        text = document.text();
        selStart = selEnd = selectionStart(document, selection);
    }

    const int n = int(text.size());
    const int L = int(findText.size());
    const bool findsBreak = hasBreak(findText); // a match may leave a table's cell
    const QString inserted = textchars::normalize(replaceText);
    const QString insertedRead = textchars::withCrLf(inserted);
    char16_t *base = reinterpret_cast<char16_t *>(text.data());

    // The matches to replace, as positions in the text before any change.
    struct Range
    {
        int start;
        int end;
    };
    std::vector<Range> ranges;

    // The text the next search sees is everything from `from` on, with
    // `before` (if any) as the character in front of the caret.
    int from = selEnd;
    std::optional<char16_t> before;
    auto replacedUpTo = [&](int start, int end) {
        ranges.push_back({start, end});
        if (!insertedRead.isEmpty())
            before = insertedRead.back().unicode();
        else if (start > from)
            before = base[start - 1];
        // else: nothing in front of the match changed
        from = end;
    };
    if (selEnd > 0)
        before = base[selEnd - 1];
    if (replaceSelection) {
        before.reset();
        if (selStart > 0)
            before = base[selStart - 1];
        from = selStart;
        replacedUpTo(selStart, selEnd);
    }

    for (;;) {
        std::optional<int> hit;
        if (before) {
            // The character in front of `from` belongs to the text already
            // searched; it stands in for the caret's neighbour for this scan.
            const char16_t saved = base[from - 1];
            base[from - 1] = *before;
            hit = ScanBuffer(base + from - 1, n - from + 1, 1, 0, findText, options);
            base[from - 1] = saved;
            if (hit)
                *hit += from - 1;
        } else {
            hit = ScanBuffer(base + from, n - from, 0, 0, findText, options);
            if (hit)
                *hit += from;
        }
        if (!hit)
            break;
        if (findsBreak && document.spansCells(*hit, *hit + L)) {
            // Not a match: it leaves a table's cell.
            before = base[*hit];
            from = *hit + 1;
            continue;
        }
        replacedUpTo(*hit, *hit + L);
    }

    if (ranges.empty())
        return result;

    // Document positions: the text holds each paragraph break as CR LF, the
    // document as one character, and no range holds or splits one.
    int scanned = 0;
    int breaks = 0;
    auto documentPosition = [&](int pos) {
        for (; scanned < pos; ++scanned) {
            if (base[scanned] == u'\r' && scanned + 1 < n && base[scanned + 1] == u'\n') {
                ++breaks;
                ++scanned;
            }
        }
        return pos - breaks;
    };

    QTextDocument *doc = document.textDocument();
    // One undo step, with the replacement of a selection across paragraphs
    // made before; the history before it stays.
    QTextCursor editBlock(doc);
    if (result.replaced > 0)
        editBlock.joinPreviousEditBlock();
    else
        editBlock.beginEditBlock();
    QTextCursor last;
    int shift = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const int start = documentPosition(ranges[i].start) + shift;
        const int end = documentPosition(ranges[i].end) + shift;
        QTextCursor c;
        if (i == 0 && replaceSelection) {
            c = selection; // the user's own selection, as it is
        } else {
            c = QTextCursor(doc);
            c.setPosition(start);
            c.setPosition(end, QTextCursor::KeepAnchor);
        }
        c.insertText(inserted);
        shift += c.position() - end;
        last = c;
        if ((i + 1) % kReportEvery == 0)
            report(progress, qint64(i + 1), qint64(ranges.size()));
    }
    report(progress, qint64(ranges.size()), qint64(ranges.size()));
    editBlock.endEditBlock();
    result.replaced += int(ranges.size());
    result.caret = last;
    return result;
}

