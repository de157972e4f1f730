#pragma once

#include "model/progress.h"

#include <QByteArray>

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

} // namespace rtf
