#pragma once

#include <QByteArrayView>

namespace rtf {

/// The value of a hexadecimal digit, or -1 for any other character.
int hexValue(char c);

/// One lexical unit of an RTF stream.
struct Token
{
    enum Type {
        End,        ///< no more data
        GroupStart, ///< {
        GroupEnd,   ///< }
        Word,       ///< control word: name (letters), optional numeric parameter
        Symbol,     ///< control symbol: backslash and one non-letter (\~ \- \* \\ ...)
        HexByte,    ///< \'hh
        Text        ///< a run of plain bytes (no CR, LF or other control bytes except TAB)
    };

    Type type = End;
    QByteArrayView name; ///< Word: the letters; Text: the bytes
    int param = 0;
    bool hasParam = false;
    char symbol = 0;        ///< Symbol: the character after the backslash
    unsigned char byte = 0; ///< HexByte: the value
};

/// Splits RTF bytes into control words, control symbols, group braces and
/// text. Works on a view of the caller's data; never allocates. Literal CR
/// and LF bytes are dropped, as RTF treats them as formatting of the file.
class Tokenizer
{
public:
    explicit Tokenizer(QByteArrayView data)
        : m_begin(data.data()), m_p(data.data()), m_end(data.data() + data.size())
    {
    }

    Token next();
    /// Skips raw bytes (\binN), at most what is left.
    void skipBytes(qint64 count);
    /// Takes raw bytes (\binN inside a picture), at most what is left.
    QByteArrayView takeBytes(qint64 count);
    bool atEnd() const { return m_p >= m_end; }
    /// Bytes read so far: the offset just after the last token.
    qsizetype offset() const { return m_p - m_begin; }

private:
    Token scan();

    const char *m_begin;
    const char *m_p;
    const char *m_end;
};

} // namespace rtf
