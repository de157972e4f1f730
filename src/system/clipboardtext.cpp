/*
 * Reads the clipboard's text and cuts it off at the first NUL character.
 */
#include "system/clipboardtext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QString ClipboardText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return {};
    QString text = data->text();
    // indexOf gives -1 when there is no NUL, and the text then stays whole.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}
