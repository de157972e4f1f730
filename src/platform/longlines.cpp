/*
 * Looks for a run of at least limit characters with no blank among them, as isBlank decides, in a
 * string, in every block of a document, or in the blocks between two positions; wrapModeFor wraps
 * anywhere when the document holds such a run.
 */
#include "platform/longlines.h"

#include <QTextBlock>
#include <QTextDocument>

namespace longlines {

bool hasLongRun(QStringView text, int limit)
{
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

bool hasLongRun(const QTextDocument &doc, int limit)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // length() includes the block separator, so length > limit means the text has at least
        // limit characters, the fewest that can hold a run.
        if (b.length() > limit && hasLongRun(b.text(), limit))
            return true;
    }
    return false;
}

bool hasLongRunBetween(const QTextDocument &doc, int from, int to, int limit)
{
    const QTextBlock last = doc.findBlock(std::max(from, to));
    for (QTextBlock b = doc.findBlock(from); b.isValid(); b = b.next()) {
        if (b.length() > limit && hasLongRun(b.text(), limit))
            return true;
        if (b == last)
            break;
    }
    return false;
}

QTextOption::WrapMode wrapModeFor(const QTextDocument &doc)
{
    return hasLongRun(doc) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

} // namespace longlines
