// Placeholder until plain-text reading and writing land.
#include "platform/plaintext.h"

namespace plaintext {
Decoded decode(QByteArrayView bytes)
{
    return {QString::fromUtf8(bytes), TextEncoding::Utf8};
}
QByteArray encode(QStringView text, TextEncoding preferred, TextEncoding *used)
{
    if (used)
        *used = preferred;
    return text.toUtf8();
}
} // namespace plaintext
