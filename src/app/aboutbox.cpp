#include "app/aboutbox.h"

#include "platform/apptitle.h"
#include "platform/dialogs.h"

void TAbout::Execute(QWidget *owner)
{
    const QString name = Programname.isEmpty() ? applicationTitle() : Programname;
    QString text = name + QLatin1Char('\n') + ProgramVersion;
    if (!Extrainfo.isEmpty())
        text += QLatin1Char('\n') + Extrainfo;
    dialogs().messageBox(owner, text, QStringLiteral("Info"), MsgIcon::Information, MsgButtons::Ok);
}
