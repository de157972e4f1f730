#pragma once

#include <QString>

class QWidget;

/// The about component of the frame (`About1`): shows the about box with the
/// program's name, version and extra information.
class TAbout
{
public:
    QString ProgramVersion = QStringLiteral("Version 2.0");
    QString Programname;
    QString Extrainfo;

    void Execute(QWidget *owner);
};
