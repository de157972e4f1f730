#pragma once

#include "model/formats.h"

#include <QByteArrayView>
#include <QString>

/// Plain-text files: CR, LF and CR LF are line breaks on reading; CR LF on
/// writing. A file that is valid UTF-8 and holds non-ASCII bytes (or starts
/// with a UTF-8 byte order mark) is read as UTF-8, anything else as
/// Windows-1252; text is written back in the encoding it was read in, or as
/// UTF-8 when Windows-1252 cannot hold it.
namespace plaintext {

struct Decoded
{
    QString text; ///< line breaks as '\n'
    TextEncoding encoding = TextEncoding::Windows1252;
};

Decoded decode(QByteArrayView bytes);
/// `text` uses '\n' (or QChar::ParagraphSeparator) between lines.
QByteArray encode(QStringView text, TextEncoding preferred, TextEncoding *used = nullptr);

} // namespace plaintext
