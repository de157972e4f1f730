// Placeholder until the writer lands.
#include "platform/rtf/rtfwriter.h"

#include <QTextDocument>

namespace rtf {
QByteArray write(const QTextDocument &)
{
    return QByteArray("{\\rtf1\\ansi\r\n}\r\n");
}
} // namespace rtf
