#include "widgets/printdialogs.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {

// Qt's print dialog offers "Print to File (PDF)" only with PrintToFile set;
// without a CUPS printer that is the only printer there is, so it stays.
constexpr QAbstractPrintDialog::PrintDialogOptions kOptions =
    QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize
    | QAbstractPrintDialog::PrintCollateCopies;

} // namespace

bool execPrintDialog(QWidget *parent, QPrinter *printer)
{
    QPrintDialog dialog(printer, parent);
    dialog.setOptions(kOptions);
    return dialog.exec() == QDialog::Accepted;
}

bool execPrinterSetupDialog(QWidget *parent, QPrinter *printer)
{
    // Qt has no separate set-up dialog; the print dialog sets up the printer
    // without printing, so it serves with its own title and an "OK" button.
    QPrintDialog dialog(printer, parent);
    dialog.setOptions(kOptions);
    dialog.setWindowTitle(QStringLiteral("Drucker einrichten"));
    for (QDialogButtonBox *box : dialog.findChildren<QDialogButtonBox *>()) {
        if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    }
    return dialog.exec() == QDialog::Accepted;
}
