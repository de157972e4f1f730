#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// Conversions between Windows code pages and Unicode. Qt 6 only knows UTF-8,
/// UTF-16/32 and Latin-1, so the Windows code pages that RTF files name
/// (\ansicpg, \fcharset) go through glibc's iconv.
namespace codepages {

/// Fonts of the symbol character set (\fcharset2): byte b stands for
/// U+F000 + b, the private-use form symbol fonts map their glyphs to.
constexpr int kSymbolCodePage = 42;
/// The font named "Symbol": its letters and signs decode to the Unicode
/// characters they show (Greek, arrows, mathematics); the rest as for
/// kSymbolCodePage. Outside the 16-bit range so that no file can name it.
constexpr int kSymbolFontCodePage = 0x1002A;

/// Windows code page of an RTF \fcharset number (0 ANSI -> 1252, 238 -> 1250,
/// 2 symbol -> kSymbolCodePage, 77 Mac Roman -> 10000, ...); 0 when the
/// charset names no code page (1 default, 255 OEM, unknown numbers).
int codePageForCharset(int charset);
/// The \fcharset number of a code page (the reverse of codePageForCharset),
/// 0 when none names it.
int charsetForCodePage(int codePage);

/// The name glibc's iconv knows a Windows code page by ("CP1250",
/// "MACINTOSH" for 10000, "WINDOWS-874" for 874, ...).
QByteArray iconvName(int codePage);

/// Every \fcharset number and every code page the RTF reader maps.
QList<int> knownCharsets();
QList<int> knownCodePages();

/// True when this code page decodes here (iconv has it, or it is one of the
/// table-driven ones: 1252 and the symbol pages).
bool isSupported(int codePage);
/// True for the double-byte code pages (932, 936, 949, 950, 1361).
bool isMultiByte(int codePage);

/// Decodes 8-bit text in the given Windows code page. Unknown code pages decode
/// as Windows-1252; bytes a code page leaves undefined become U+FFFD.
QString decode(QByteArrayView bytes, int codePage);

/// Decodes one byte; fast path for the RTF reader's \'hh escapes.
QChar decodeByte(unsigned char byte, int codePage);
/// The byte of a single-byte code page (or a symbol page) that decodes to
/// `ch`, or -1 when there is none (always -1 for double-byte code pages).
int encodeByte(char16_t ch, int codePage);

/// Windows-1252: decode and encode without iconv (table driven, fast).
QChar cp1252ToUnicode(unsigned char byte);
/// The Windows-1252 byte for a character, or -1 when the code page cannot hold it.
int unicodeToCp1252(char16_t ch);
/// True when every character of text exists in Windows-1252.
bool fitsCp1252(QStringView text);
/// Encodes text as Windows-1252; characters it cannot hold become '?'.
QByteArray encodeCp1252(QStringView text);

} // namespace codepages
