/*
 * Keeps the help file's name, looks for that file in a fixed list of folders and opens it with the
 * desktop's handler, showing a warning when that fails. A hook set by tests takes every request
 * instead.
 */
#include "app/help.h"

#include "system/apptitle.h"
#include "widgets/dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {
QString g_helpFile = QStringLiteral("Vozidedivu.dad");
std::function<void(int, int)> g_hook;

void request(QWidget *owner, int command, int data)
{
    // With a hook set, the file is never searched for.
    if (g_hook) {
        g_hook(command, data);
        return;
    }
    // The desktop viewer opens the whole file; it cannot jump to a topic.
    const QString path = findHelpFile();
    // Without a hook the topic number is dropped; a missing file and a refused open both give the
    // warning.
    if (path.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        dialogs().messageBox(owner,
                             QStringLiteral("Die Hilfedatei \"%1\" wurde nicht gefunden oder kann nicht "
                                            "geöffnet werden.").arg(g_helpFile),
                             applicationTitle(), MsgIcon::Warning, MsgButtons::Ok);
    }
}
} // namespace

QString helpFileName() { return g_helpFile; }
void setHelpFileName(const QString &name) { g_helpFile = name; }

QString findHelpFile()
{
    // The program folder comes first, then each standard folder, plain and with the two
    // subfolders. The first folder holding a regular file by that name wins.
    QStringList dirs{QCoreApplication::applicationDirPath()};
    for (auto location : {QStandardPaths::AppDataLocation, QStandardPaths::GenericDataLocation}) {
        for (const QString &base : QStandardPaths::standardLocations(location)) {
            dirs << base << base + QStringLiteral("/velkor-edit") << base + QStringLiteral("/Velkor-Edit");
        }
    }
    for (const QString &dir : std::as_const(dirs)) {
        const QFileInfo info(QDir(dir), g_helpFile);
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return {};
}

void ShowHelpContents(QWidget *owner) { request(owner, HelpContents, 0); }
void ShowHelpTopic(QWidget *owner, int topic) { request(owner, HelpContext, topic); }
void setHelpHook(std::function<void(int, int)> hook) { g_hook = std::move(hook); }
