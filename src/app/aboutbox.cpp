#include "app/aboutbox.h"

#include "app/about.h"
#include "system/apptitle.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

TAbout::TAbout(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("About1"));
}

bool TAbout::Execute()
{
    QWidget *window = qobject_cast<QWidget *>(parent());
    if (!window)
        window = QApplication::activeWindow();

    // A fresh box each time, so nothing of an earlier showing survives.
    QPointer<TAboutBox> dialog = new TAboutBox(window ? window->window() : nullptr);
    box = dialog;

    TAboutBox::SetCaption(dialog->Name, Programname);
    TAboutBox::SetCaption(dialog->Version, ProgramVersion);
    TAboutBox::SetCaption(dialog->Extrainfo, Extrainfo);
    if (Programname.isEmpty())
        TAboutBox::SetCaption(dialog->Name, applicationTitle());
    if (ProgramVersion.isEmpty())
        TAboutBox::SetCaption(dialog->Version, QStringLiteral("Version 1.00"));

    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->CenterOnScreen();
    dialog->exec();

    // The owner window may have taken the box with it while it was open.
    delete dialog.data();
    box = nullptr;
    return true;
}
