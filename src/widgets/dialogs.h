#pragma once

#include <QList>
#include <QString>
#include <qnamespace.h>
#include <QStringList>
#include <deque>
#include <optional>

class QPrinter;
class QWidget;

/// Icons and buttons of a message box, and the button that closed it.
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

/// What a file dialog is opened with. `filter` is in the pipe form
/// "Description|*.RTF|Description 2|*.TXT"; `filterIndex` counts pairs from 1.
struct FileDialogRequest
{
    QString title;
    QString filter;
    int filterIndex = 1;
    QString fileName;
    QString initialDir;
};

/// One recovery copy as the recovery dialog lists it.
struct RecoveryEntry
{
    QString name;     ///< the document's file name, or "Unbenannt"
    QString folder;   ///< the folder of its file; empty when untitled
    QString time;     ///< when the copy was made, as shown
    bool damaged = false;
};

/// What the user does with the copies of the recovery dialog: the marked
/// ones (`marked`, indexes into the list) are opened again or deleted, or
/// all are kept for the next start.
struct RecoveryChoice
{
    enum Action { Open, Keep, Delete };
    Action action = Keep;
    QList<int> marked;
};

/// The one place where the program asks the user something modally. The
/// application uses the real boxes; tests install a scripted stand-in.
class DialogSeam
{
public:
    virtual ~DialogSeam() = default;

    /// A message box with one text, a window caption, an icon and buttons.
    virtual MsgAnswer messageBox(QWidget *parent, const QString &text, const QString &caption,
                                 MsgIcon icon, MsgButtons buttons) = 0;
    /// The confirmation box: caption "Bestätigen", question icon, "&Ja"
    /// (default), "&Nein", "Abbrechen"; Escape and closing count as Cancel.
    /// Answers Yes, No or Cancel.
    virtual MsgAnswer confirm(QWidget *parent, const QString &text) = 0;
    /// File dialogs: the chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> openFileName(QWidget *parent, const FileDialogRequest &request) = 0;
    virtual std::optional<QString> saveFileName(QWidget *parent, const FileDialogRequest &request) = 0;
    /// The print dialog (printer and its settings; no page range, selection or
    /// file output) and the printer set-up dialog, both on `printer`.
    /// True when the user confirmed.
    virtual bool printDialog(QWidget *parent, QPrinter *printer) = 0;
    virtual bool printerSetupDialog(QWidget *parent, QPrinter *printer) = 0;
    /// The recovery dialog ("Dokumente wiederherstellen"): lists the copies
    /// left from a session that did not end cleanly, each with a check box
    /// (damaged copies marked "beschädigt" and not opened), and offers
    /// "Wiederherstellen", "Später" and "Löschen". Closing keeps them all.
    virtual RecoveryChoice recoveryDialog(QWidget *parent, const QList<RecoveryEntry> &entries) = 0;
};

/// The window flags of the program's own dialogs (the about box, find and
/// replace): a title bar that offers only closing. A box that is minimized
/// takes the whole program with it under some window managers, and a fixed
/// box has nothing to maximize.
inline constexpr Qt::WindowFlags kCloseOnlyDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

/// The seam in force: the real dialogs unless a test installed another one.
DialogSeam &dialogs();
/// Installs `seam` (not owned); nullptr restores the real dialogs.
void setDialogs(DialogSeam *seam);

/// Converts "Desc|*.RTF|Desc2|*.TXT" into Qt's filter list. Patterns are
/// matched case-sensitively on this system, so each pattern with letters is
/// offered in its lower- and upper-case form too ("*.RTF" also finds "a.rtf").
QStringList qtFileFilters(const QString &pipeFilter);

/// A scripted stand-in for tests: answers are taken from queues in order and
/// every request is recorded. An empty queue answers Cancel / cancel / false.
class ScriptedDialogs : public DialogSeam
{
public:
    struct Message
    {
        QString kind; ///< "message", "confirm", "open", "save", "print", "printerSetup", "recovery"
        QString text;
        QString caption;
        MsgIcon icon = MsgIcon::None;
        MsgButtons buttons = MsgButtons::Ok;
        FileDialogRequest file;
        QList<RecoveryEntry> recovery;
    };

    std::deque<MsgAnswer> messageAnswers;       ///< messageBox; empty: Ok
    std::deque<MsgAnswer> confirmAnswers;       ///< confirm; empty: Cancel
    std::deque<std::optional<QString>> fileAnswers; ///< open and save; empty: cancel
    std::deque<bool> printAnswers;              ///< print and printer set-up; empty: false
    std::deque<RecoveryChoice> recoveryAnswers; ///< recovery dialog; empty: keep all
    QList<Message> asked;

    MsgAnswer messageBox(QWidget *parent, const QString &text, const QString &caption,
                         MsgIcon icon, MsgButtons buttons) override;
    MsgAnswer confirm(QWidget *parent, const QString &text) override;
    std::optional<QString> openFileName(QWidget *parent, const FileDialogRequest &request) override;
    std::optional<QString> saveFileName(QWidget *parent, const FileDialogRequest &request) override;
    bool printDialog(QWidget *parent, QPrinter *printer) override;
    bool printerSetupDialog(QWidget *parent, QPrinter *printer) override;
    RecoveryChoice recoveryDialog(QWidget *parent, const QList<RecoveryEntry> &entries) override;

    /// The requests of one kind, in order.
    QList<Message> askedOf(const QString &kind) const;

private:
    bool askPrint(const QString &kind);
};
