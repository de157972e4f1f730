#include "system/apptitle.h"

#include <QGuiApplication>

// The title lives in the application name only: Qt appends a display name
// to every window title on X11, which would turn the frame's caption
// "Velkor-Edit" into "Velkor-Edit — Velkor-Edit 2.0".
QString applicationTitle()
{
    return QCoreApplication::applicationName();
}

void setApplicationTitle(const QString &title)
{
    QCoreApplication::setApplicationName(title);
}
