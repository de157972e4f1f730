#pragma once

#include <QStringView>
#include <QTextOption>

#include <utility>
#include <vector>

class QTextDocument;
class QTextBlock;

/// How paragraphs with very long runs of characters without a blank are
/// wrapped.
///
/// Qt's word-or-anywhere wrapping looks for the next word boundary before it
/// breaks a line inside a word, and it does so again for every wrapped line:
/// a run of n characters without a blank costs time in n squared (a minified
/// JSON file, a base64 block, a log line). The paragraph layout therefore
/// wraps the lines inside such a run anywhere, which breaks each at the
/// window's edge in linear time; where Qt's layout lays the text out (a
/// document with tables), whose wrap mode holds for the whole document, a
/// document holding such a run is wrapped anywhere. Every other paragraph
/// keeps word wrapping.
namespace longlines {

/// Runs at least this long switch a document to wrapping anywhere. Shorter
/// ones cost little even when they fill many lines.
inline constexpr int kLongRun = 2000;

/// A line that starts this close to the end of a long run is wrapped by
/// words again: what is left of the run costs little to measure, and the
/// words after it stay whole.
inline constexpr int kRunRest = 2 * kLongRun;

/// True for the characters a line may be broken at.
inline bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200B && c != 0x2007) || c == 0x2028
        || c == 0x2029 || c == 0x1680 || c == 0x205F;
}

/// Whether text holds a run of at least `limit` characters without a blank.
bool hasLongRun(QStringView text, int limit = kLongRun);

/// Where text holds runs of at least `limit` characters without a blank:
/// each as [from, to).
std::vector<std::pair<int, int>> longRuns(QStringView text, int limit = kLongRun);

/// Whether any paragraph of the document holds such a run.
bool hasLongRun(const QTextDocument &doc, int limit = kLongRun);

/// Whether a paragraph from `from` to `to` (document positions) holds one.
bool hasLongRunBetween(const QTextDocument &doc, int from, int to, int limit = kLongRun);

/// The wrap mode for a document that wraps at all.
QTextOption::WrapMode wrapModeFor(const QTextDocument &doc);

/// Paragraphs at least this long keep their shaped text between layouts.
///
/// Qt drops a paragraph's shaped text once it has laid the paragraph out, so
/// each later look at it (drawing the caret, every blink of it, a caret move,
/// a click) analyses and shapes the whole paragraph again. For a paragraph
/// of a megabyte that is tens of megabytes allocated and a fifth of a second
/// each time. Kept, the shaped text costs some 30 bytes a character, which
/// only such paragraphs pay; an edit still drops and remakes it.
inline constexpr int kKeptLayout = 4096;

/// Lets the paragraphs from `from` to `to` (document positions) that are at
/// least kKeptLayout long keep their shaped text.
void keepLongLayouts(const QTextDocument &doc, int from, int to);

} // namespace longlines
