/*
 * Reads and sets the application's title, storing a new title as both its name and its display
 * name.
 */
#include "platform/apptitle.h"

#include <QGuiApplication>

QString applicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

void setApplicationTitle(const QString &title)
{
    QCoreApplication::setApplicationName(title);
    QGuiApplication::setApplicationDisplayName(title);
}
