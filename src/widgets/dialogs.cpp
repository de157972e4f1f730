/*
 * Asks the user things modally through a swappable seam. RealDialogs builds German-labelled Qt
 * message boxes, a confirm box, file dialogs and a recovery dialog, and hands printing to the
 * print-dialog helpers. ScriptedDialogs records every request in `asked` and answers from one
 * queue per kind. dialogs() returns the installed seam, or the built-in real one while none is
 * installed, so code under test asks the same way the program does once a test has called
 * setDialogs. qtFileFilters turns the pipe filter form into Qt name filters, and the real file
 * dialog uses it.
 */
#include "widgets/dialogs.h"
#include "widgets/printdialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Error maps to Critical. None, and any value the switch does not list, falls through to NoIcon.
QMessageBox::Icon toQt(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

/// The real boxes and dialogs, in German.
class RealDialogs : public DialogSeam
{
public:
    // The buttons are added with German texts and explicit roles rather than as standard buttons.
    // The answer is therefore found by comparing clickedButton() with the pointers kept here.
    MsgAnswer messageBox(QWidget *parent, const QString &text, const QString &caption,
                         MsgIcon icon, MsgButtons buttons) override
    {
        QMessageBox box(toQt(icon), caption, text, QMessageBox::NoButton, parent);
        // Buttons that the chosen set does not add stay null, so the comparisons below can only
        // match buttons that are really in the box.
        QAbstractButton *ok = nullptr, *cancel = nullptr, *yes = nullptr, *no = nullptr;
        switch (buttons) {
        case MsgButtons::Ok:
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            box.setEscapeButton(ok);
            break;
        case MsgButtons::OkCancel:
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
            box.setEscapeButton(cancel);
            break;
        case MsgButtons::YesNo:
            yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
            box.setEscapeButton(no);
            break;
        case MsgButtons::YesNoCancel:
            yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
            cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
            box.setEscapeButton(cancel);
            break;
        }
        // The default is OK when the box has one, otherwise Ja. addButton with a text returns a
        // QPushButton, so the cast gives back the same object.
        box.setDefaultButton(qobject_cast<QPushButton *>(ok ? ok : yes));
        box.exec();
        QAbstractButton *clicked = box.clickedButton();
        // The clicked check keeps a null clickedButton from matching one of the null pointers of
        // buttons that were not added.
        if (clicked && clicked == yes)
            return MsgAnswer::Yes;
        if (clicked && clicked == no)
            return MsgAnswer::No;
        if (clicked && clicked == ok)
            return MsgAnswer::Ok;
        // Nothing matched, for example Abbrechen in an OkCancel box: a lone-OK box still answers
        // Ok, every other set answers Cancel.
        return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
    }

    // Has a fixed caption and Ja, Nein and Abbrechen, with Ja as the default. Anything other than
    // Ja or Nein, Abbrechen included, gives Cancel.
    MsgAnswer confirm(QWidget *parent, const QString &text) override
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigen"), text,
                        QMessageBox::NoButton, parent);
        QPushButton *yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
        QPushButton *cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == yes)
            return MsgAnswer::Yes;
        if (box.clickedButton() == no)
            return MsgAnswer::No;
        return MsgAnswer::Cancel;
    }

    std::optional<QString> openFileName(QWidget *parent, const FileDialogRequest &request) override
    {
        // Open and save share run() and differ only in the accept mode, which also picks the file
        // mode.
        return run(parent, request, QFileDialog::AcceptOpen);
    }

    std::optional<QString> saveFileName(QWidget *parent, const FileDialogRequest &request) override
    {
        return run(parent, request, QFileDialog::AcceptSave);
    }

    bool printDialog(QWidget *parent, QPrinter *printer) override
    {
        return execPrintDialog(parent, printer);
    }

    bool printerSetupDialog(QWidget *parent, QPrinter *printer) override
    {
        return execPrinterSetupDialog(parent, printer);
    }

    // Builds the dialog on the stack with a close-only title bar. The rows follow `entries` in
    // order, and all start checked. The three buttons write choice.action through lambdas that
    // capture the local `choice` by reference, then accept or reject the dialog.
    RecoveryChoice recoveryDialog(QWidget *parent, const QList<RecoveryEntry> &entries) override
    {
        QDialog dialog(parent, kCloseOnlyDialogFlags);
        dialog.setObjectName(QStringLiteral("RecoveryDialog"));
        dialog.setWindowTitle(QStringLiteral("Dokumente wiederherstellen"));
        auto *column = new QVBoxLayout(&dialog);
        auto *text = new QLabel(QStringLiteral(
            "Velkor-Edit wurde nicht ordnungsgemäß beendet. Von diesen Dokumenten gibt es "
            "Wiederherstellungskopien mit Änderungen, die nicht gespeichert wurden.\n"
            "Markierte Kopien können wieder geöffnet oder gelöscht werden; \"Später\" hebt alle "
            "für den nächsten Start auf."), &dialog);
        text->setWordWrap(true);
        column->addWidget(text);
        auto *list = new QTreeWidget(&dialog);
        list->setObjectName(QStringLiteral("RecoveryList"));
        list->setAccessibleName(QStringLiteral("Wiederherstellungskopien"));
        list->setRootIsDecorated(false);
        list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Ordner"), QStringLiteral("Zeitpunkt der Kopie")});
        for (const RecoveryEntry &e : entries) {
            auto *item = new QTreeWidgetItem(list);
            // A damaged copy keeps its name in column 0 with the German suffix appended. The check
            // state lives in that same column.
            item->setText(0, e.damaged ? e.name + QStringLiteral(" (beschädigt)") : e.name);
            item->setText(1, e.folder);
            item->setText(2, e.time);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
        }
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        column->addWidget(list, 1);
        auto *buttons = new QDialogButtonBox(&dialog);
        QPushButton *open = buttons->addButton(QStringLiteral("&Wiederherstellen"), QDialogButtonBox::AcceptRole);
        QPushButton *keep = buttons->addButton(QStringLiteral("&Später"), QDialogButtonBox::RejectRole);
        QPushButton *remove = buttons->addButton(QStringLiteral("&Löschen"), QDialogButtonBox::DestructiveRole);
        open->setDefault(true);
        column->addWidget(buttons);
        RecoveryChoice choice;
        // Open and Delete accept the dialog and Keep rejects it, so only the two accepting actions
        // reach the collection of marked rows below.
        QObject::connect(open, &QPushButton::clicked, &dialog, [&] { choice.action = RecoveryChoice::Open; dialog.accept(); });
        QObject::connect(keep, &QPushButton::clicked, &dialog, [&] { choice.action = RecoveryChoice::Keep; dialog.reject(); });
        QObject::connect(remove, &QPushButton::clicked, &dialog, [&] { choice.action = RecoveryChoice::Delete; dialog.accept(); });
        dialog.resize(640, 320);
        // Später, Escape and closing all reject the dialog and return a default RecoveryChoice:
        // action Keep, nothing marked.
        if (dialog.exec() != QDialog::Accepted)
            return {};
        // The row indexes equal the indexes into `entries`. With three entries and the second one
        // unchecked, `marked` is {0, 2}.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
                choice.marked << i;
        return choice;
    }

private:
    // Open mode accepts only an existing file; save mode accepts any name. The first selected path
    // is the answer.
    std::optional<QString> run(QWidget *parent, const FileDialogRequest &request,
                               QFileDialog::AcceptMode mode)
    {
        QFileDialog dialog(parent, request.title, request.initialDir);
        dialog.setAcceptMode(mode);
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
        const QStringList filters = qtFileFilters(request.filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // filterIndex counts from 1. With two filters, 2 selects the second, while 0 or 5 fall
            // back to the first.
            const int index = request.filterIndex - 1;
            dialog.selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
        }
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        // A cancel, or an accept that selected nothing, both give nullopt.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
};

// g_real is the fallback. g_current stays null until a seam is installed and is reset to null to
// restore g_real.
RealDialogs g_real;
DialogSeam *g_current = nullptr;

// Splits on runs of semicolons and whitespace, skipping empty pieces. Each pattern is then offered
// as written, lower-cased and upper-cased, without duplicates. For example "*.RTF;*.Doc" gives
// "*.RTF", "*.rtf", "*.Doc", "*.doc", "*.DOC".
QStringList withBothCases(const QString &patterns)
{
    QStringList out;
    const QStringList parts = patterns.split(QRegularExpression(QStringLiteral("[;\\s]+")),
                                             Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        for (const QString &variant : {p, p.toLower(), p.toUpper()})
            if (!out.contains(variant))
                out << variant;
    }
    return out;
}

} // namespace

DialogSeam &dialogs()
{
    return g_current ? *g_current : static_cast<DialogSeam &>(g_real);
}

// Only the pointer is stored, so an installed seam must stay alive until another one, or nullptr,
// replaces it.
void setDialogs(DialogSeam *seam)
{
    g_current = seam;
}

// Reads the parts as description/pattern pairs. A trailing description without patterns is
// skipped, and an empty input yields an empty list, so the file dialog then sets no filters. For
// example "Rich Text (*.RTF)|*.RTF" gives "Rich Text (*.RTF *.rtf)".
QStringList qtFileFilters(const QString &pipeFilter)
{
    QStringList result;
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        // "Textdatei (*.TXT)" already names its pattern; drop that copy so the
        // widened list does not appear twice.
        const QString shown = QLatin1Char('(') + patterns + QLatin1Char(')');
        if (description.endsWith(shown))
            description.chop(shown.size());
        // Trimming again removes the space that stood before the chopped parenthesis.
        description = description.trimmed();
        result << description + QStringLiteral(" (") + withBothCases(patterns).join(QLatin1Char(' '))
                      + QLatin1Char(')');
    }
    return result;
}

// Records the request first, so `asked` also lists boxes that are answered by the empty-queue
// default of Ok.
MsgAnswer ScriptedDialogs::messageBox(QWidget *, const QString &text, const QString &caption,
                                      MsgIcon icon, MsgButtons buttons)
{
    Message m;
    m.kind = QStringLiteral("message");
    m.text = text;
    m.caption = caption;
    m.icon = icon;
    m.buttons = buttons;
    asked << m;
    if (messageAnswers.empty())
        return MsgAnswer::Ok;
    const MsgAnswer a = messageAnswers.front();
    messageAnswers.pop_front();
    return a;
}

// Records the same caption, icon and button set that the real confirm box shows. An empty queue
// answers Cancel.
MsgAnswer ScriptedDialogs::confirm(QWidget *, const QString &text)
{
    Message m;
    m.kind = QStringLiteral("confirm");
    m.text = text;
    m.caption = QStringLiteral("Bestätigen");
    m.icon = MsgIcon::Question;
    m.buttons = MsgButtons::YesNoCancel;
    asked << m;
    if (confirmAnswers.empty())
        return MsgAnswer::Cancel;
    const MsgAnswer a = confirmAnswers.front();
    confirmAnswers.pop_front();
    return a;
}

namespace {
// A queued nullopt cancels just as an empty queue does.
std::optional<QString> takeFile(std::deque<std::optional<QString>> &queue)
{
    if (queue.empty())
        return std::nullopt;
    auto a = queue.front();
    queue.pop_front();
    return a;
}
}

// Open and save draw from the one fileAnswers queue, so the order of the calls across both decides
// which answer each one gets.
std::optional<QString> ScriptedDialogs::openFileName(QWidget *, const FileDialogRequest &request)
{
    Message m;
    m.kind = QStringLiteral("open");
    m.file = request;
    asked << m;
    return takeFile(fileAnswers);
}

std::optional<QString> ScriptedDialogs::saveFileName(QWidget *, const FileDialogRequest &request)
{
    Message m;
    m.kind = QStringLiteral("save");
    m.file = request;
    asked << m;
    return takeFile(fileAnswers);
}

// The printer is left untouched. Print and printer set-up share printAnswers through askPrint.
bool ScriptedDialogs::printDialog(QWidget *, QPrinter *)
{
    return askPrint(QStringLiteral("print"));
}

bool ScriptedDialogs::printerSetupDialog(QWidget *, QPrinter *)
{
    return askPrint(QStringLiteral("printerSetup"));
}

// Records only the kind. An empty queue answers false, as a cancelled dialog would.
bool ScriptedDialogs::askPrint(const QString &kind)
{
    Message m;
    m.kind = kind;
    asked << m;
    if (printAnswers.empty())
        return false;
    const bool a = printAnswers.front();
    printAnswers.pop_front();
    return a;
}

// An empty queue gives a default choice, Keep with nothing marked, as closing the real dialog
// does.
RecoveryChoice ScriptedDialogs::recoveryDialog(QWidget *, const QList<RecoveryEntry> &entries)
{
    Message m;
    m.kind = QStringLiteral("recovery");
    m.recovery = entries;
    asked << m;
    if (recoveryAnswers.empty())
        return {};
    const RecoveryChoice a = recoveryAnswers.front();
    recoveryAnswers.pop_front();
    return a;
}

// Keeps the order in which the requests were recorded.
QList<ScriptedDialogs::Message> ScriptedDialogs::askedOf(const QString &kind) const
{
    QList<Message> out;
    for (const Message &m : asked)
        if (m.kind == kind)
            out << m;
    return out;
}
