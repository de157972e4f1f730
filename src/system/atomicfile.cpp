#include "system/atomicfile.h"
#include "system/errors.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

/// The file a save really replaces: for a symbolic link (or a chain of them)
/// the file at its end, which need not exist yet.
QString resolvedTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

} // namespace

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    const QString target = resolvedTarget(path);
    QSaveFile file(target);
    if (QFileInfo(target).isDir() || !file.open(QIODevice::WriteOnly))
        throw Failure(formatMessage(QStringLiteral("Kann Datei %s nicht erstellen"), path));
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        throw Failure(QStringLiteral("Das Speichern des Streams ist mißlungen"));
    }
    // commit() flushes, syncs and renames; the old file stays until the rename.
    if (!file.commit())
        throw Failure(QStringLiteral("Das Speichern des Streams ist mißlungen"));
}
