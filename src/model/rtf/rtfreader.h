#pragma once

#include "model/progress.h"

#include <QByteArrayView>

class QTextDocument;

namespace rtf {

/// True when the data starts like an RTF document ("{\rtf", after optional
/// white space).
bool looksLikeRtf(QByteArrayView data);

/// Reads RTF into `doc`, replacing its content. Builds the document inside one
/// edit block with undo off. Returns false (and leaves `doc` empty) when the
/// data is not RTF; the caller then reads it as plain text. Malformed RTF loads
/// what can be read: never throws, crashes or hangs. The reader never runs,
/// fetches or opens anything a file names. `progress` hears how many bytes
/// of `data` are read.
bool read(QByteArrayView data, QTextDocument *doc, const Progress &progress = {});

} // namespace rtf
