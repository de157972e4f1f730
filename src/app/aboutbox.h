#pragma once

#include <QObject>
#include <QString>

class TAboutBox;

/// The about component (`About1` on the frame): keeps the program's name,
/// version and a free text, and shows them in a fresh about box on request.
class TAbout : public QObject
{
    Q_OBJECT

public:
    explicit TAbout(QObject *owner = nullptr);

    TAboutBox *box = nullptr;  // the box while Execute shows it, else empty
    QString ProgramVersion;    // version line; empty: "Version 1.00"
    QString Programname;       // name line; empty: the application title
    QString Extrainfo;         // free text below the version

    /// Shows the about box modally, over the owner when it is a window, and
    /// returns once it is closed, however that happened. Always true.
    bool Execute();
};
