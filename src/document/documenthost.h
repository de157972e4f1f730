#pragma once

#include <QString>

class QWidget;
class TForm2;

/// What a document window needs of the frame around it: the clipboard
/// history, the frame's areas, the save and print dialogs, the command-line
/// file, the frame's own commands and the format bar. The frame implements it;
/// a window that has no frame talks to a host that does nothing.
class DocumentHost
{
public:
    /// Areas of the frame the window's view commands show and hide.
    enum class Area { SpecialCharacters, ClipboardHistory, Toolbars, StatusBar };
    /// Commands of the frame that the window's menu runs.
    enum class Command { New, Open, PrinterSetup, About, Exit, Help, Find, Replace, FindNext };

    virtual ~DocumentHost() = default;

    /// The clipboard history takes the clipboard's text.
    virtual void RememberClipboard() = 0;
    /// The clipboard history's field shows the clipboard's text.
    virtual void ShowClipboardText() = 0;
    virtual void ShowArea(Area area, bool visible) = 0;
    /// The save dialog: true with the chosen path, false when cancelled.
    virtual bool ExecuteSaveDialog(QWidget *owner, QString *fileName) = 0;
    /// The print dialog: true when the user chose to print.
    virtual bool ExecutePrintDialog(QWidget *owner) = 0;
    /// The file named on the command line while no window has dealt with it
    /// yet; empty otherwise.
    virtual QString PendingCommandLineFile() const = 0;
    /// A window has dealt with the command-line file (opened it, or told that
    /// it is not there): no other window takes it again.
    virtual void CommandLineFileDone() = 0;
    virtual void RunCommand(Command command) = 0;
    /// The format at `document`'s caret changed (the part of its
    /// SyncFromSelection that lives on the frame): the format bar shows it
    /// when `document` is the active one, and ignores it otherwise.
    virtual void ShowSelectionFormat(TForm2 *document) = 0;
    /// `document` is being destroyed.
    virtual void DocumentWindowDestroyed(TForm2 *document) = 0;
};

/// A host that does nothing: dialogs count as cancelled, there is no
/// command-line file. Hosts that care about a few calls derive from it.
class NullDocumentHost : public DocumentHost
{
public:
    void RememberClipboard() override {}
    void ShowClipboardText() override {}
    void ShowArea(Area, bool) override {}
    bool ExecuteSaveDialog(QWidget *, QString *) override { return false; }
    bool ExecutePrintDialog(QWidget *) override { return false; }
    QString PendingCommandLineFile() const override { return {}; }
    void CommandLineFileDone() override {}
    void RunCommand(Command) override {}
    void ShowSelectionFormat(TForm2 *) override {}
    void DocumentWindowDestroyed(TForm2 *) override {}
};

/// The host of document windows created without one of their own: the frame
/// registers itself here. Never null: without a frame it is a host that does
/// nothing (dialogs count as cancelled).
DocumentHost *defaultDocumentHost();
void setDefaultDocumentHost(DocumentHost *host);
