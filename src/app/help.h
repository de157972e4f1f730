#pragma once

#include <QString>
#include <functional>

class QWidget;

/// The help file the program hands to the help viewer.
QString helpFileName();
void setHelpFileName(const QString &name);

/// Requests to the help viewer: the contents, or one topic by its number.
void ShowHelpContents(QWidget *owner);
void ShowHelpTopic(QWidget *owner, int topic);

/// Where the help file is found: beside the program, then in the
/// application's and the generic data folders (…/velkor-edit/, …/Velkor-Edit/).
/// Empty when it is nowhere.
QString findHelpFile();

/// The viewer's two commands (WinHelp's numbers).
enum HelpCommand { HelpContext = 1, HelpContents = 3 };

/// Tests replace the viewer: the hook receives the command and its data.
void setHelpHook(std::function<void(int command, int data)> hook);
