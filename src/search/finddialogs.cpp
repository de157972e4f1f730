/*
 * Builds a modeless find dialog, or with the replace flag a replace dialog, from one build
 * routine; the replace dialog adds a second field and two buttons and has no direction group,
 * always searching down. When a search or replace button is clicked, TakeOptions combines the
 * checked boxes and direction with that button's flag into FOptions before OnFind or OnReplace is
 * emitted, so handlers read the options after the signal. A hide made by the program stores the
 * dialog's position, and Execute shows it there again.
 */
#include "search/finddialogs.h"

#include "model/textchars.h"
#include "widgets/dialogs.h"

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

#include <type_traits>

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
    // Setting the shortened text raises textChanged again, but that text passes the check, so it
    // stops after one round.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
        const QStringView first = textchars::firstLine(text);
        if (first.size() < text.size())
            edit->setText(first.toString());
    });
    return edit;
}

/// A button of any kind, named for screen readers by its caption.
template<class Button> Button *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new Button(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // The mnemonic marker is dropped: "&Weitersuchen" becomes "Weitersuchen".
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    // Push buttons are not auto-default, so Enter presses only the button made default, Find Next.
    if constexpr (std::is_same_v<Button, QPushButton>)
        b->setAutoDefault(false);
    return b;
}

} // namespace

TFindDialog::TFindDialog(QWidget *parent) : TFindDialog(parent, false) {}

// FReplace is set before build, and SetOptions reads it there.
TFindDialog::TFindDialog(QWidget *parent, bool replace) : QDialog(parent, kCloseOnlyDialogFlags), FReplace(replace)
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
    // The label's mnemonic moves focus to the field.
    FindLabel->setBuddy(FindEdit);
    WholeWordBox = makeButton<QCheckBox>(this, "WholeWordBox", QStringLiteral("Nur &ganzes Wort suchen"));
    MatchCaseBox = makeButton<QCheckBox>(this, "MatchCaseBox", QStringLiteral("Groß-/Klein&schreibung beachten"));
    FindNextButton = makeButton<QPushButton>(this, "FindNextButton", QStringLiteral("&Weitersuchen"));
    FindNextButton->setDefault(true);
    CloseButton = makeButton<QPushButton>(this, "CloseButton", QStringLiteral("Abbrechen"));

    auto *grid = new QGridLayout;
    grid->addWidget(FindLabel, 0, 0);
    grid->addWidget(FindEdit, 0, 1);
    if (replace) {
        ReplaceLabel = new QLabel(QStringLiteral("Ersetzen &durch:"), this);
        ReplaceEdit = makeField(this, "ReplaceEdit", QStringLiteral("Ersetzen durch"));
        ReplaceLabel->setBuddy(ReplaceEdit);
        grid->addWidget(ReplaceLabel, 1, 0);
        grid->addWidget(ReplaceEdit, 1, 1);
        ReplaceButton = makeButton<QPushButton>(this, "ReplaceButton", QStringLiteral("&Ersetzen"));
        ReplaceAllButton = makeButton<QPushButton>(this, "ReplaceAllButton", QStringLiteral("&Alle ersetzen"));
    }
    grid->setColumnMinimumWidth(1, 200);

    auto *boxes = new QVBoxLayout;
    boxes->addWidget(WholeWordBox);
    boxes->addWidget(MatchCaseBox);
    auto *options = new QHBoxLayout;
    options->addLayout(boxes);
    if (replace) {
        DirectionGroup = nullptr;
        UpButton = nullptr;
        DownButton = nullptr;
    } else {
        DirectionGroup = new QGroupBox(QStringLiteral("Richtung"), this);
        DirectionGroup->setObjectName(QStringLiteral("DirectionGroup"));
        UpButton = makeButton<QRadioButton>(DirectionGroup, "UpButton", QStringLiteral("Nach &oben"));
        DownButton = makeButton<QRadioButton>(DirectionGroup, "DownButton", QStringLiteral("Nach &unten"));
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
    // The dialog takes the size of its layout and cannot be resized.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // Tab goes through the fields first, then the boxes, then the buttons.
    QList<QWidget *> order{FindEdit};
    if (replace)
        order << ReplaceEdit;
    order << WholeWordBox << MatchCaseBox;
    if (!replace)
        order << UpButton << DownButton;
    order << FindNextButton;
    if (replace)
        order << ReplaceButton << ReplaceAllButton;
    order << CloseButton;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Starts searching down with both boxes cleared; the buttons start disabled as the field is
    // empty.
    SetOptions(frDown);
    UpdateButtons();

    connect(FindEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(FindNextButton, &QPushButton::clicked, this, [this] {
        TakeOptions(frFindNext);
        Q_EMIT OnFind();
    });
    // Cancel only closes the dialog; as a hide made by the program, it stores the position for the
    // next Execute.
    connect(CloseButton, &QPushButton::clicked, this, &TFindDialog::CloseDialog);
}

QString TFindDialog::FindText() const { return FindEdit->text(); }
void TFindDialog::SetFindText(const QString &text) { FindEdit->setText(text); }

void TFindDialog::SetOptions(TFindOptions options)
{
    if (FReplace)
        options |= frDown;
    FOptions = options;
    WholeWordBox->setChecked(options.testFlag(frWholeWord));
    MatchCaseBox->setChecked(options.testFlag(frMatchCase));
    // Only the find dialog has direction buttons; both are set so exactly one is checked.
    if (DownButton) {
        DownButton->setChecked(options.testFlag(frDown));
        UpButton->setChecked(!options.testFlag(frDown));
    }
}

TFindOptions TFindDialog::ControlOptions() const
{
    TFindOptions o;
    // The replace dialog has no DownButton; FReplace is tested first so it is not read there.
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
    // Options held before are replaced, not merged: with Match case checked, Down chosen and Find
    // Next clicked, FOptions becomes frDown | frMatchCase | frFindNext.
    FOptions = ControlOptions() | button;
}

void TFindDialog::UpdateButtons()
{
    // As in the system's dialogs, the buttons that search wait for a text.
    const bool any = !FindEdit->text().isEmpty();
    FindNextButton->setEnabled(any);
    // Only the replace dialog has these buttons.
    if (ReplaceButton) {
        ReplaceButton->setEnabled(any);
        ReplaceAllButton->setEnabled(any);
    }
}

void TFindDialog::Execute()
{
    // Only a hidden dialog is moved to its stored place and has its search text focused and
    // selected; a visible one is just brought to the front.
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
    // click() does nothing while the button is disabled, so this searches only when there is
    // search text.
    FindNextButton->click();
}

void TFindDialog::hideEvent(QHideEvent *event)
{
    // Only hides made by the program, as by CloseDialog, store the position; spontaneous ones from
    // the window system do not.
    if (!event->spontaneous())
        FPosition = pos();
    QDialog::hideEvent(event);
}

TReplaceDialog::TReplaceDialog(QWidget *parent) : TFindDialog(parent, true)
{
    // Both replace buttons emit OnReplace; frReplace or frReplaceAll in FOptions tells them apart.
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
