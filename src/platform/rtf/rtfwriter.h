#pragma once

#include <QByteArray>

class QTextDocument;

namespace rtf {

/// Writes the whole document as RTF (\ansi\ansicpg1252, CR LF line ends):
/// font and colour tables, sizes, colours, bold/italic/underline/strike-out,
/// alignment, the three indents, bullets in the \pn style with a \pntext
/// fallback, tabs and line breaks; characters outside Windows-1252 as \uN
/// with a fallback character.
QByteArray write(const QTextDocument &doc);

} // namespace rtf
