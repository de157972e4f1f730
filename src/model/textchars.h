#pragma once

#include <QString>
#include <QStringView>

/// The one definition of the characters that break a line and of those the
/// document cannot hold, for every way text comes in (typing, pasting, files,
/// the dialogs' one-line fields) and goes out (positions, search, saving).
namespace textchars {

/// Ends a line wherever text comes from: CR, LF, vertical tab, form feed and
/// the Unicode line and paragraph separators.
constexpr bool isLineBreak(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x2028 || c == 0x2029;
}

/// A line break as the document holds it within its text and plain text
/// writes it (as CR LF): CR, LF and the Unicode line and paragraph
/// separators. A vertical tab or form feed read from a plain-text file stays
/// the character it is.
constexpr bool isHeldLineBreak(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

/// Stands for a paragraph boundary in a QTextDocument's raw text: the
/// paragraph separator, and the markers of a frame's start and end.
constexpr bool isDocumentBreak(char32_t c)
{
    return c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

/// A line break in any of the forms above, in text or in a document.
constexpr bool isAnyBreak(char32_t c)
{
    return isLineBreak(c) || isDocumentBreak(c);
}

/// Cannot be held as text and is dropped: control characters other than the
/// tab and the line breaks, the document's own markers (frames, objects),
/// byte order marks and what lies beyond Unicode.
constexpr bool isDropped(char32_t c)
{
    return (c < 0x20 && c != u'\t' && !isLineBreak(c)) || c == 0xFDD0 || c == 0xFDD1 || c == 0xFDEF
           || c == 0xFFFC || c == 0xFEFF || c > 0x10FFFF;
}

/// Text as the document takes it: CR LF and every other line break become
/// one '\n' (a paragraph break); dropped characters are removed.
QString normalize(QStringView text);

/// The first line of `text`: everything before its first line break.
QStringView firstLine(QStringView text);

/// `text` with each paragraph break of a document ('\n' or the markers
/// above) written as CR LF, the way positions count them.
QString withCrLf(QStringView text);

} // namespace textchars
