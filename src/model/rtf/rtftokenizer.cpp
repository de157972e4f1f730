#include "model/rtf/rtftokenizer.h"

namespace rtf {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isTextByte(unsigned char c) { return c >= 0x20 ? (c != '\\' && c != '{' && c != '}') : c == '\t'; }


} // namespace

Token Tokenizer::next()
{
    for (;;) {
        const Token t = scan();
        if (t.type != Token::End || m_p >= m_end)
            return t;
        // scan() gave nothing for a broken \' escape: go on after it.
    }
}

Token Tokenizer::scan()
{
    Token t;
    // Control bytes other than TAB (CR, LF above all) carry no meaning.
    while (m_p < m_end && static_cast<unsigned char>(*m_p) < 0x20 && *m_p != '\t')
        ++m_p;
    if (m_p >= m_end)
        return t;

    const char c = *m_p;
    if (c == '{') {
        ++m_p;
        t.type = Token::GroupStart;
        return t;
    }
    if (c == '}') {
        ++m_p;
        t.type = Token::GroupEnd;
        return t;
    }
    if (c != '\\') {
        const char *start = m_p;
        while (m_p < m_end && isTextByte(static_cast<unsigned char>(*m_p)))
            ++m_p;
        t.type = Token::Text;
        t.name = QByteArrayView(start, m_p - start);
        return t;
    }

    ++m_p; // backslash
    if (m_p >= m_end)
        return t; // a lone backslash at the end: nothing more
    const char d = *m_p;
    if (isLetter(d)) {
        const char *start = m_p;
        while (m_p < m_end && isLetter(*m_p))
            ++m_p;
        t.type = Token::Word;
        t.name = QByteArrayView(start, m_p - start);
        bool negative = false;
        if (m_p + 1 < m_end && *m_p == '-' && isDigit(m_p[1])) {
            negative = true;
            ++m_p;
        }
        if (m_p < m_end && isDigit(*m_p)) {
            qint64 value = 0;
            while (m_p < m_end && isDigit(*m_p)) {
                if (value <= 0x7fffffffLL)
                    value = value * 10 + (*m_p - '0');
                ++m_p;
            }
            if (negative)
                value = -value;
            t.param = static_cast<int>(qBound<qint64>(-0x7fffffffLL - 1, value, 0x7fffffffLL));
            t.hasParam = true;
        }
        if (m_p < m_end && *m_p == ' ')
            ++m_p; // the delimiter belongs to the control word
        return t;
    }
    if (d == '\'') {
        ++m_p;
        if (m_end - m_p >= 2) {
            const int hi = hexValue(m_p[0]);
            const int lo = hexValue(m_p[1]);
            if (hi >= 0 && lo >= 0) {
                m_p += 2;
                t.type = Token::HexByte;
                t.byte = static_cast<unsigned char>(hi * 16 + lo);
                return t;
            }
        }
        // A broken escape: drop the \' with the one hex digit it may have
        // (a file cut off after "\'f"), and go on with what follows.
        if (m_p < m_end && hexValue(*m_p) >= 0 && (m_end - m_p == 1 || hexValue(m_p[1]) < 0))
            ++m_p;
        return t;
    }
    if (d == '\r' || d == '\n') {
        // A backslash before a line end is a paragraph mark.
        ++m_p;
        static const char par[] = "par";
        t.type = Token::Word;
        t.name = QByteArrayView(par, 3);
        return t;
    }
    ++m_p;
    t.type = Token::Symbol;
    t.symbol = d;
    return t;
}

void Tokenizer::skipBytes(qint64 count)
{
    if (count <= 0)
        return;
    const qint64 left = m_end - m_p;
    m_p += count < left ? count : left;
}

QByteArrayView Tokenizer::takeBytes(qint64 count)
{
    const char *start = m_p;
    skipBytes(count);
    return QByteArrayView(start, m_p - start);
}

} // namespace rtf
