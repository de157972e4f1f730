#include "document/documenthost.h"

namespace {

class NoHost final : public DocumentHost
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

NoHost noHost;
DocumentHost *registered = nullptr;

} // namespace

DocumentHost *defaultDocumentHost()
{
    return registered ? registered : &noHost;
}

void setDefaultDocumentHost(DocumentHost *host)
{
    registered = host;
}
