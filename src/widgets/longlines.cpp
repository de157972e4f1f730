/*
 * Finds runs of non-blank characters at least a limit long, in a string, a whole document or the
 * paragraphs between two positions, and picks a document's wrap mode from them. The document
 * checks skip any paragraph too short to hold a run before scanning its text.
 */
#include "widgets/longlines.h"

#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>

namespace longlines {

bool hasLongRun(QStringView text, int limit)
{
    // Shorter text cannot hold a run of limit characters.
    if (text.size() < limit)
        return false;
    int run = 0;
    for (const QChar ch : text) {
        if (isBlank(ch.unicode())) {
            run = 0;
        } else if (++run >= limit) {
            return true;
        }
    }
    return false;
}

std::vector<std::pair<int, int>> longRuns(QStringView text, int limit)
{
    std::vector<std::pair<int, int>> runs;
    int start = 0;
    const int n = int(text.size());
    // i == n closes a run that reaches the end; with limit 3, "ab cdef" gives [3, 7).
    for (int i = 0; i <= n; ++i) {
        if (i == n || isBlank(text[i].unicode())) {
            if (i - start >= limit)
                runs.emplace_back(start, i);
            start = i + 1;
        }
    }
    return runs;
}

bool hasLongRun(const QTextDocument &doc, int limit)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // length() counts the separator, so length > limit means the text is at least limit long.
        if (b.length() > limit && hasLongRun(b.text(), limit))
            return true;
    }
    return false;
}

namespace {

/// Calls `f` for each paragraph from the one at `from` to the one at `to`
/// until it returns true; returns whether it did.
template<typename F> bool anyBlockBetween(const QTextDocument &doc, int from, int to, F f)
{
    // The walk ends at the paragraph holding the later of the two positions.
    const QTextBlock last = doc.findBlock(std::max(from, to));
    for (QTextBlock b = doc.findBlock(from); b.isValid(); b = b.next()) {
        if (f(b))
            return true;
        if (b == last)
            break;
    }
    return false;
}

} // namespace

bool hasLongRunBetween(const QTextDocument &doc, int from, int to, int limit)
{
    return anyBlockBetween(doc, from, to,
                           [limit](const QTextBlock &b) { return b.length() > limit && hasLongRun(b.text(), limit); });
}

void keepLongLayouts(const QTextDocument &doc, int from, int to)
{
    anyBlockBetween(doc, from, to, [](const QTextBlock &b) {
        if (b.length() >= kKeptLayout && !b.layout()->cacheEnabled())
            b.layout()->setCacheEnabled(true);
        // False keeps the walk going over every paragraph in the range.
        return false;
    });
}

QTextOption::WrapMode wrapModeFor(const QTextDocument &doc)
{
    return hasLongRun(doc) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

} // namespace longlines
