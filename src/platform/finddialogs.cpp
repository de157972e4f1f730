/*
 * Builds the modeless Suchen and Ersetzen dialogs. TFindDialog lays out its widgets in build(),
 * and the replace flag adds the replacement field and its two buttons and drops the direction
 * group. TReplaceDialog passes that flag and wires the extra buttons. Each search button first
 * stores the controls' state plus its own flag in FOptions and only then emits its signal, so
 * handlers read the options of that click. The search buttons are enabled only while the search
 * text is not empty. The dialog's position is remembered when it is hidden by the program and
 * restored by Execute.
 */
#include "platform/finddialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

/// A field of one line: text that arrives with a line break (a paste of
/// several lines) keeps only its first line, as in the system's own one-line
/// fields.
QLineEdit *makeField(QWidget *parent, const char *name, const QString &accessibleName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(accessibleName);
    edit->setMaxLength(TFindDialog::MaxTextLength);
    // Calling setText here emits textChanged again with the shortened text. That text has no
    // break, so the second pass ends without change, e.g. "ab\ncd" becomes "ab". 0x2029 is the
    // paragraph separator.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            if (c == u'\r' || c == u'\n' || c == 0x2029) {
                edit->setText(text.left(i));
                return;
            }
        }
    });
    return edit;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With auto-default off, focusing a button does not make it the default, so Enter always goes
    // to FindNextButton.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// This plain constructor gives the find variant.
TFindDialog::TFindDialog(QWidget *parent) : TFindDialog(parent, false) {}

TFindDialog::TFindDialog(QWidget *parent, bool replace) : QDialog(parent), FReplace(replace)
{
    build(replace);
}

void TFindDialog::build(bool replace)
{
    setObjectName(QString::fromLatin1(replace ? "ReplaceDialog1" : "FindDialog1"));
    setWindowTitle(replace ? QStringLiteral("Ersetzen") : QStringLiteral("Suchen"));
    setModal(false);
    setSizeGripEnabled(false);

    FindLabel = new QLabel(QStringLiteral("Su&chen nach:"), this);
    FindEdit = makeField(this, "FindEdit", QStringLiteral("Suchen nach"));
    // The buddy lets the label's mnemonic move focus into the field.
    FindLabel->setBuddy(FindEdit);
    WholeWordBox = new QCheckBox(QStringLiteral("Nur &ganzes Wort suchen"), this);
    WholeWordBox->setObjectName(QStringLiteral("WholeWordBox"));
    MatchCaseBox = new QCheckBox(QStringLiteral("Groß-/Klein&schreibung beachten"), this);
    MatchCaseBox->setObjectName(QStringLiteral("MatchCaseBox"));
    FindNextButton = makeButton(this, "FindNextButton", QStringLiteral("&Weitersuchen"));
    FindNextButton->setDefault(true);
    CloseButton = makeButton(this, "CloseButton", QStringLiteral("Abbrechen"));

    auto *grid = new QGridLayout;
    grid->addWidget(FindLabel, 0, 0);
    grid->addWidget(FindEdit, 0, 1);
    if (replace) {
        ReplaceLabel = new QLabel(QStringLiteral("Ersetzen &durch:"), this);
        ReplaceEdit = makeField(this, "ReplaceEdit", QStringLiteral("Ersetzen durch"));
        ReplaceLabel->setBuddy(ReplaceEdit);
        grid->addWidget(ReplaceLabel, 1, 0);
        grid->addWidget(ReplaceEdit, 1, 1);
        ReplaceButton = makeButton(this, "ReplaceButton", QStringLiteral("&Ersetzen"));
        ReplaceAllButton = makeButton(this, "ReplaceAllButton", QStringLiteral("&Alle ersetzen"));
    }
    grid->setColumnMinimumWidth(1, 200);

    auto *boxes = new QVBoxLayout;
    boxes->addWidget(WholeWordBox);
    boxes->addWidget(MatchCaseBox);
    auto *options = new QHBoxLayout;
    options->addLayout(boxes);
    if (replace) {
        // The replace dialog has no direction choice. These null pointers make SetOptions skip the
        // radio buttons, and ControlOptions always searches down.
        DirectionGroup = nullptr;
        UpButton = nullptr;
        DownButton = nullptr;
    } else {
        DirectionGroup = new QGroupBox(QStringLiteral("Richtung"), this);
        DirectionGroup->setObjectName(QStringLiteral("DirectionGroup"));
        UpButton = new QRadioButton(QStringLiteral("Nach &oben"), DirectionGroup);
        UpButton->setObjectName(QStringLiteral("UpButton"));
        DownButton = new QRadioButton(QStringLiteral("Nach &unten"), DirectionGroup);
        DownButton->setObjectName(QStringLiteral("DownButton"));
        auto *dir = new QHBoxLayout(DirectionGroup);
        dir->addWidget(UpButton);
        dir->addWidget(DownButton);
        options->addWidget(DirectionGroup);
    }

    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(options);
    left->addStretch();

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(FindNextButton);
    if (replace) {
        buttons->addWidget(ReplaceButton);
        buttons->addWidget(ReplaceAllButton);
    }
    buttons->addWidget(CloseButton);
    buttons->addStretch();

    auto *top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(buttons);
    // SetFixedSize keeps the dialog at its layout's size, so it cannot be resized.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // The initial state, down and with the buttons disabled, is set before the signals below are
    // connected.
    SetOptions(frDown);
    UpdateButtons();

    connect(FindEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(FindNextButton, &QPushButton::clicked, this, [this] {
        // The options must be taken before the signal, because handlers read FOptions.
        TakeOptions(frFindNext);
        Q_EMIT OnFind();
    });
    connect(CloseButton, &QPushButton::clicked, this, &TFindDialog::CloseDialog);
}

QString TFindDialog::FindText() const { return FindEdit->text(); }
void TFindDialog::SetFindText(const QString &text) { FindEdit->setText(text); }

void TFindDialog::SetOptions(TFindOptions options)
{
    // A replace dialog always searches downward, whatever options are passed.
    if (FReplace)
        options |= frDown;
    FOptions = options;
    WholeWordBox->setChecked(options.testFlag(frWholeWord));
    MatchCaseBox->setChecked(options.testFlag(frMatchCase));
    if (DownButton) {
        DownButton->setChecked(options.testFlag(frDown));
        UpButton->setChecked(!options.testFlag(frDown));
    }
}

TFindOptions TFindDialog::ControlOptions() const
{
    TFindOptions o;
    // FReplace is tested first, so the absent DownButton of a replace dialog is never touched.
    if (FReplace || DownButton->isChecked())
        o |= frDown;
    if (MatchCaseBox->isChecked())
        o |= frMatchCase;
    if (WholeWordBox->isChecked())
        o |= frWholeWord;
    return o;
}

void TFindDialog::TakeOptions(TFindOption button)
{
    // The result is rebuilt from the controls, so an earlier button's flag is dropped. For
    // example, down with match case checked and Weitersuchen pressed gives frDown | frMatchCase |
    // frFindNext.
    FOptions = ControlOptions() | button;
}

void TFindDialog::UpdateButtons()
{
    // As in the system's dialogs, the buttons that search wait for a text.
    const bool any = !FindEdit->text().isEmpty();
    FindNextButton->setEnabled(any);
    if (ReplaceButton) {
        ReplaceButton->setEnabled(any);
        ReplaceAllButton->setEnabled(any);
    }
}

void TFindDialog::Execute()
{
    // Only a hidden dialog is moved, focused and has its text selected; a visible one is just
    // brought to the front.
    if (!isVisible()) {
        if (FPosition)
            move(*FPosition);
        show();
        FindEdit->setFocus();
        FindEdit->selectAll();
    }
    raise();
    activateWindow();
}

void TFindDialog::CloseDialog()
{
    close();
}

void TFindDialog::ClickFindNext()
{
    // click() runs the same handler as a user's click and does nothing while the button is
    // disabled.
    FindNextButton->click();
}

void TFindDialog::hideEvent(QHideEvent *event)
{
    // Only hides made by the program (close, hide) record the position; hides started by the
    // window system leave it alone.
    if (!event->spontaneous())
        FPosition = pos();
    QDialog::hideEvent(event);
}

TReplaceDialog::TReplaceDialog(QWidget *parent) : TFindDialog(parent, true)
{
    // ReplaceButton and ReplaceAllButton exist here because the base class was built with replace
    // set to true.
    connect(ReplaceButton, &QPushButton::clicked, this, [this] {
        TakeOptions(frReplace);
        Q_EMIT OnReplace();
    });
    connect(ReplaceAllButton, &QPushButton::clicked, this, [this] {
        TakeOptions(frReplaceAll);
        Q_EMIT OnReplace();
    });
}

QString TReplaceDialog::ReplaceText() const { return ReplaceEdit->text(); }
void TReplaceDialog::SetReplaceText(const QString &text) { ReplaceEdit->setText(text); }

void TReplaceDialog::ClickReplace() { ReplaceButton->click(); }
void TReplaceDialog::ClickReplaceAll() { ReplaceAllButton->click(); }
