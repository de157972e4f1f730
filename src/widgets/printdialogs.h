#pragma once

class QPrinter;
class QWidget;

/// The real print dialog: printer choice and its settings, no page range,
/// no selection. Printing into a PDF file stays on offer, as a system without
/// a printer has nothing else. True when the user confirmed; the dialog has
/// then set up `printer`.
bool execPrintDialog(QWidget *parent, QPrinter *printer);

/// The real printer set-up dialog: the same choice of printer and settings,
/// confirmed with "OK" instead of printing. The printer chosen there is the
/// one later print jobs use. True when the user confirmed.
bool execPrinterSetupDialog(QWidget *parent, QPrinter *printer);
