#pragma once

#include "model/progress.h"

#include <QByteArray>

#include <memory>

class QTextDocument;

namespace rtf {

/// Writes the whole document as RTF (\ansi\ansicpg1252, CR LF line ends):
/// font and colour tables, sizes, colours, bold/italic/underline/strike-out,
/// alignment, the three indents, space before and after, line spacing, tab
/// stops, bullets in the \pn style with a \pntext fallback (nested bullets
/// in a list table with \listtext), tabs and line breaks, pictures read from
/// RTF; characters outside Windows-1252 as \uN with a fallback character.
/// Fonts of another character set (symbol, Cyrillic, Mac, ...) keep their
/// \fcharset, and their text is written in that set's bytes. `progress`
/// hears how many of the document's characters are written.
QByteArray write(const QTextDocument &doc, const Progress &progress = {});

/// The same text as write(), made a piece at a time, so that a large
/// document can be written between the program's other work. The document
/// must not change while a Writing goes on: whoever drives it drops it at
/// the first change (it holds positions into the document).
class Writing
{
public:
    explicit Writing(const QTextDocument &doc);
    ~Writing();
    Writing(const Writing &) = delete;
    Writing &operator=(const Writing &) = delete;

    /// Writes on for about `budgetMs` milliseconds (at least one step:
    /// the document's lists, its notes, or 64 paragraphs or a table);
    /// true when the text is complete.
    bool step(int budgetMs);
    bool done() const { return m_done; }
    /// The complete text; once, after step() returned true.
    QByteArray take();

private:
    struct Private;
    std::unique_ptr<Private> d;
    bool m_done = false;
};

} // namespace rtf
