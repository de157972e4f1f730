#pragma once

#include <QByteArray>
#include <QString>

/// Conversions between Windows code pages and Unicode. Qt 6 only knows UTF-8,
/// UTF-16/32 and Latin-1, so the Windows code pages that RTF files name
/// (\ansicpg, \fcharset) go through glibc's iconv.
namespace codepages {

/// Windows code page of an RTF \fcharset number (0 ANSI -> 1252, 238 -> 1250, ...);
/// 0 when the charset names no code page (symbol, OEM unknown).
int codePageForCharset(int charset);

/// True when iconv can decode this code page here.
bool isSupported(int codePage);

/// Decodes 8-bit text in the given Windows code page. Unknown code pages decode
/// as Windows-1252; bytes a code page leaves undefined become U+FFFD.
QString decode(QByteArrayView bytes, int codePage);

/// Decodes one byte; fast path for the RTF reader's \'hh escapes.
QChar decodeByte(unsigned char byte, int codePage);

/// Windows-1252: decode and encode without iconv (table driven, fast).
QChar cp1252ToUnicode(unsigned char byte);
/// The Windows-1252 byte for a character, or -1 when the code page cannot hold it.
int unicodeToCp1252(char16_t ch);
/// True when every character of text exists in Windows-1252.
bool fitsCp1252(QStringView text);
/// Encodes text as Windows-1252; characters it cannot hold become '?'.
QByteArray encodeCp1252(QStringView text);

} // namespace codepages
