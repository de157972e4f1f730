// Placeholder until atomic saving lands.
#include "platform/atomicfile.h"
#include "platform/errors.h"

#include <QFile>

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // A file that cannot be opened for writing raises Failure naming its path; nothing is written
    // then.
    if (!f.open(QIODevice::WriteOnly))
        throw Failure(formatMessage(QStringLiteral("Kann Datei %s nicht erstellen"), path));
    f.write(data);
}
