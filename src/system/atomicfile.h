#pragma once

#include <QByteArray>
#include <QString>

/// Writes a file so that the old one is never destroyed: the data goes to a
/// temporary file beside the target, which then replaces it (QSaveFile). The
/// target's permissions are kept; for a symbolic link the file it points to is
/// replaced. Raises Failure("Kann Datei %s nicht erstellen") when the file
/// cannot be created and Failure("Das Speichern des Streams ist mißlungen")
/// when writing or committing fails; the old file is then intact.
void writeFileAtomically(const QString &path, const QByteArray &data);
