// Placeholder until the reader lands.
#include "platform/rtf/rtfreader.h"

#include <QTextDocument>

namespace rtf {
bool looksLikeRtf(QByteArrayView data)
{
    return QByteArrayView(data).trimmed().startsWith("{\\rtf");
}
bool read(QByteArrayView data, QTextDocument *doc)
{
    doc->clear();
    return looksLikeRtf(data);
}
} // namespace rtf
