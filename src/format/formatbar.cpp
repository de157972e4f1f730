/*
 * Builds the format bar's panel of font, size, colour, style and paragraph controls, and connects
 * each control to a handler that writes into the active document's RichEdit. Character changes go
 * through TTextAttributes, which picks the selection or the caret's default format; paragraph
 * changes go straight to SetParagraphFormat. ShowSelectionFormat runs the other way: it sets the
 * controls from the caret's format while FShowing is set. The handlers return early while FShowing
 * is set, and the paragraph, font and size handlers also return while the source reports syncing,
 * so showing a format writes nothing back.
 */
#include "format/formatbar.h"

#include "widgets/activedocumentsource.h"

#include "widgets/beep.h"
#include "widgets/designer.h"
#include "widgets/errordisplay.h"
#include "format/formatcontrols.h"
#include "widgets/richedit.h"
#include "model/docformat.h"
#include "system/errors.h"
#include "system/strtoint.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QToolButton>

namespace {

/// 20×20 pictures of the paragraph buttons: nine bars, or three bullets.
QIcon barsGlyph(Qt::Alignment align)
{
    // Nine one-pixel bars, two pixels apart from y=1 down to y=17, alternately long (16) and short
    // (10).
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    for (int i = 0; i < 9; ++i) {
        const int w = i % 2 == 0 ? 16 : 10;
        // Left bars start at x=2, right bars end at x=18, and others are centred; a short centred
        // bar starts at (20-10)/2 = 5.
        const int x = align == Qt::AlignLeft ? 2 : align == Qt::AlignRight ? 18 - w : (20 - w) / 2;
        p.fillRect(x, 1 + i * 2, w, 1, Qt::black);
    }
    return QIcon(pm);
}

QIcon bulletsGlyph()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    for (int i = 0; i < 3; ++i) {
        // Each row is a 3×3 square at y=3+6i and a line one pixel lower, so the line runs through
        // the square's middle row, from x=7 to x=17.
        p.fillRect(2, 3 + i * 6, 3, 3, Qt::black);
        p.fillRect(7, 4 + i * 6, 11, 1, Qt::black);
    }
    return QIcon(pm);
}

} // namespace

TFormatBar::TFormatBar(QWidget *parent, ActiveDocumentSource &active) : QObject(parent), FActive(active)
{
    // The bar object and its panel are both children of `parent`, so Qt deletes them with it.
    Panel8 = new QFrame(parent);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    Panel8->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel8->setFixedHeight(35);

    FontComboBox1 = new TFontComboBox(Panel8);
    FontComboBox1->setObjectName(QStringLiteral("FontComboBox1"));
    FontComboBox1->setGeometry(5, 10, 145, 20);
    // This emits Change, but no handler is connected to it yet; the connections are made further
    // down.
    FontComboBox1->SetFontName(QStringLiteral("Arial"));
    SetHint(FontComboBox1, QStringLiteral("Font"));

    ComboBox2 = new TEditComboBox(Panel8);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                         QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("24"),
                         QStringLiteral("36"), QStringLiteral("42"), QStringLiteral("72"), QStringLiteral("100"),
                         QStringLiteral("200"), QStringLiteral("300")});
    ComboBox2->setMaxVisibleItems(14);
    // 11 is also the up-down's starting Position, so the box and the arrows start in step.
    ComboBox2->setEditText(QStringLiteral("11"));
    ComboBox2->setGeometry(155, 9, 56, 21);
    SetHint(ComboBox2, QStringLiteral("Fontgröße"));

    UpDown1 = new TUpDown(Panel8);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(211, 9, 15, 21);
    UpDown1->Min = docformat::kMinSizePoints; // the arrows reach no size the box refuses
    UpDown1->Max = 1000;
    UpDown1->Position = 11;
    UpDown1->Wrap = false;
    UpDown1->Associate = ComboBox2;
    SetHint(UpDown1, QStringLiteral("Fontgröße ändern"));

    ColorComboBox1 = new TColorComboBox(Panel8);
    ColorComboBox1->setObjectName(QStringLiteral("ColorComboBox1"));
    ColorComboBox1->setGeometry(235, 8, 48, 20);
    SetHint(ColorComboBox1, QStringLiteral("Fontfarbe"));

    QWidget::setTabOrder(FontComboBox1, ComboBox2);
    QWidget::setTabOrder(ComboBox2, ColorComboBox1);

    // Makes one checkable style button on the y=5 row. `style` changes a copy of an 11-pixel font,
    // so each caption is drawn in the style it toggles.
    const auto letter = [this](QToolButton **slot, const char *name, int x, const char *caption,
                               const char *hint, void (*style)(QFont &)) {
        *slot = MakeSpeedButton(Panel8, name, QString::fromLatin1(caption), QString::fromUtf8(hint),
                                QRect(x, 5, 25, 25));
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPixelSize(11);
        style(f);
        (*slot)->setFont(f);
        (*slot)->setCheckable(true);
    };
    letter(&RxSpeedButton9, "RxSpeedButton9", 290, "F", "Fett", [](QFont &f) { f.setBold(true); });
    letter(&RxSpeedButton10, "RxSpeedButton10", 315, "K", "Kursiv", [](QFont &f) { f.setItalic(true); });
    letter(&RxSpeedButton11, "RxSpeedButton11", 340, "U", "Unterstrichen", [](QFont &f) { f.setUnderline(true); });
    letter(&RxSpeedButton12, "RxSpeedButton12", 365, "D", "Durchgestrichen", [](QFont &f) { f.setStrikeOut(true); });

    RxSpeedButton13 = MakeSpeedButton(Panel8, "RxSpeedButton13", {}, QStringLiteral("Links"), QRect(400, 5, 25, 25), barsGlyph(Qt::AlignLeft));
    RxSpeedButton14 = MakeSpeedButton(Panel8, "RxSpeedButton14", {}, QStringLiteral("Mitte"), QRect(425, 5, 25, 25), barsGlyph(Qt::AlignHCenter));
    RxSpeedButton15 = MakeSpeedButton(Panel8, "RxSpeedButton15", {}, QStringLiteral("Rechts"), QRect(450, 5, 25, 25), barsGlyph(Qt::AlignRight));
    RxSpeedButton16 = MakeSpeedButton(Panel8, "RxSpeedButton16", {}, QStringLiteral("Aufzählen"), QRect(485, 5, 25, 25), bulletsGlyph());
    // A click on a checkable button flips it first and then reports
    // `clicked`; setChecked() from the program only changes the look. In the
    // exclusive group a click on the button already down leaves it down and
    // still reports the click.
    AlignmentGroup = new QButtonGroup(this);
    AlignmentGroup->setObjectName(QStringLiteral("AlignmentGroup"));
    AlignmentGroup->setExclusive(true);
    for (QToolButton *b : {RxSpeedButton13, RxSpeedButton14, RxSpeedButton15, RxSpeedButton16}) {
        b->setCheckable(true);
        b->setIconSize(QSize(20, 20));
    }
    // A button that is down is plainly so, in light and dark colours alike:
    // filled with the selection colour and framed.
    Panel8->setStyleSheet(QStringLiteral(
        "QToolButton:checked { background-color: palette(highlight); color: palette(highlighted-text);"
        " border: 1px solid palette(shadow); border-radius: 2px; }"));
    // All four paragraph buttons are checkable, but only the three alignment buttons join the
    // exclusive group; the bullet button toggles on its own.
    for (QToolButton *b : {RxSpeedButton13, RxSpeedButton14, RxSpeedButton15})
        AlignmentGroup->addButton(b);
    // Puts one button down before any format is shown, so the exclusive group starts with exactly
    // one checked.
    RxSpeedButton13->setChecked(true);

    const std::pair<QToolButton *, void (TFormatBar::*)()> clicks[] = {
        {RxSpeedButton9, &TFormatBar::RxSpeedButton9Click},   {RxSpeedButton10, &TFormatBar::RxSpeedButton10Click},
        {RxSpeedButton11, &TFormatBar::RxSpeedButton11Click}, {RxSpeedButton12, &TFormatBar::RxSpeedButton12Click},
        {RxSpeedButton13, &TFormatBar::RxSpeedButton13Click}, {RxSpeedButton14, &TFormatBar::RxSpeedButton14Click},
        {RxSpeedButton15, &TFormatBar::RxSpeedButton15Click}, {RxSpeedButton16, &TFormatBar::RxSpeedButton16Click},
    };
    // `clicked` arrives after the button has flipped, so every handler reads the new checked
    // state.
    for (const auto &[button, handler] : clicks)
        connect(button, &QToolButton::clicked, this, guard(this, handler));
    connect(FontComboBox1, &TFontComboBox::Change, this, guard(this, &TFormatBar::FontComboBox1Change));
    connect(ComboBox2, &TEditComboBox::Change, this, guard(this, &TFormatBar::ComboBox2Change));
    // The allow flag is passed on but not used; the handler writes the size the box shows before
    // the step.
    connect(UpDown1, &TUpDown::Changing, this,
            [this](bool *allow) { runGuarded([&] { UpDown1Changing(allow); }); });
    connect(ColorComboBox1, &TColorComboBox::Change, this, guard(this, &TFormatBar::ColorComboBox1Change));
    // The boxes take the focus by a click or the keyboard only, and a wheel
    // turned over one without the focus does not pick another entry: the
    // pointer passing over the bar on its way must not format the text.
    for (QComboBox *box : {static_cast<QComboBox *>(FontComboBox1), static_cast<QComboBox *>(ComboBox2),
                           static_cast<QComboBox *>(ColorComboBox1)}) {
        box->setFocusPolicy(Qt::StrongFocus);
        // eventFilter below then sees each wheel event before the box does.
        box->installEventFilter(this);
    }
    // A switch of document and a change of the caret's format both reshow the controls.
    connect(&FActive, &ActiveDocumentSource::ActiveChanged, this, [this] { runGuarded([this] { ShowActiveFormat(); }); });
    connect(&FActive, &ActiveDocumentSource::CaretFormatChanged, this, &TFormatBar::ShowActiveFormat);
}

bool TFormatBar::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps a wheel event over an unfocused box from ever reaching it. Other
    // events, and a wheel over the focused box, pass through unchanged.
    if (event->type() == QEvent::Wheel) {
        if (auto *box = qobject_cast<QWidget *>(watched); box && !box->hasFocus()) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

RichEdit *TFormatBar::activeEdit() const
{
    return FActive.ActiveEdit();
}

bool TFormatBar::activeSyncing() const
{
    // True while this bar is showing a format or while the source reports that it is syncing.
    return FShowing || FActive.ActiveSyncing();
}

TTextAttributes TFormatBar::ActiveTextAttributes() const
{
    // A new target on each call: whether it writes the selection or the default format is decided
    // from the selection length at that moment.
    return TTextAttributes(activeEdit());
}

// --- showing the format at the caret ---------------------------------------------

void TFormatBar::ShowActiveFormat()
{
    // With no active document the controls keep whatever they show.
    if (RichEdit *edit = activeEdit())
        ShowSelectionFormat(edit);
}

void TFormatBar::ShowSelectionFormat(RichEdit *edit)
{
    // The old value is restored rather than cleared, so a nested showing does not end the outer
    // one's guard early.
    const bool wasShowing = FShowing;
    FShowing = true;
    // Restores FShowing on every exit, including one by an exception.
    const auto done = qScopeGuard([this, wasShowing] { FShowing = wasShowing; });
    // Every value is asked of the control when it is shown.
    RxSpeedButton9->setChecked(edit->SelectionFormat().style & CharFormat::Bold);
    RxSpeedButton10->setChecked(edit->SelectionFormat().style & CharFormat::Italic);
    RxSpeedButton11->setChecked(edit->SelectionFormat().style & CharFormat::Underline);
    RxSpeedButton12->setChecked(edit->SelectionFormat().style & CharFormat::StrikeOut);
    RxSpeedButton16->setChecked(edit->ParagraphFormat().numbering == ParaFormat::Bullet);
    // Even if the box reported this change, ComboBox2Change would stop because FShowing is set.
    ComboBox2->setEditText(QString::number(edit->SelectionFormat().size()));
    // Runs FontComboBox1Change, which stops while the format is shown.
    FontComboBox1->SetFontName(edit->SelectionFormat().name);
    // setChecked on one button of the exclusive group unchecks the other two. It is not a click,
    // so no alignment handler runs.
    switch (edit->ParagraphFormat().alignment) {
    case ParaFormat::Left: RxSpeedButton13->setChecked(true); break;
    case ParaFormat::Center: RxSpeedButton14->setChecked(true); break;
    case ParaFormat::Right: RxSpeedButton15->setChecked(true); break;
    default: break; // justified: the buttons stay as they are
    }
}

// --- handlers ----------------------------------------------------------------------

void TFormatBar::styleClick(QToolButton *button, int flag)
{
    // Beeps and writes nothing without an active document; this check comes before the FShowing
    // check.
    if (!activeEdit()) {
        Beep();
        return;
    }
    if (FShowing)
        return;
    // Reads the target's whole style set and changes only `flag`, so the other styles are written
    // back as they were. For example, with bold italic text and Underline pressed, style becomes
    // Bold|Italic|Underline, and all of these are written under FStyle.
    int style = ActiveTextAttributes().Get().style;
    if (button->isChecked())
        style |= flag;
    else
        style &= ~flag;
    // Only `style` matters here, because FStyle makes Set write just that field.
    CharFormat format;
    format.style = style;
    ActiveTextAttributes().Set(format, FStyle);
}

// The four style buttons share styleClick; each button's checked state after the click decides
// whether its flag is set or cleared.
void TFormatBar::RxSpeedButton9Click() { styleClick(RxSpeedButton9, CharFormat::Bold); }
void TFormatBar::RxSpeedButton10Click() { styleClick(RxSpeedButton10, CharFormat::Italic); }
void TFormatBar::RxSpeedButton11Click() { styleClick(RxSpeedButton11, CharFormat::Underline); }
void TFormatBar::RxSpeedButton12Click() { styleClick(RxSpeedButton12, CharFormat::StrikeOut); }

/// The paragraph buttons: a beep with no document, nothing while it syncs,
/// else `fields` of `format` go to the paragraph target.
void TFormatBar::paragraphClick(const ParaFormat &format, int fields)
{
    RichEdit *edit = activeEdit();
    if (!edit) {
        Beep();
        return;
    }
    // Unlike styleClick, this also stops while the source syncs, not only while the bar is
    // showing.
    if (activeSyncing())
        return;
    // `fields` limits the write to alignment or numbering, so the other default fields of `format`
    // are ignored.
    edit->SetParagraphFormat(format, fields);
}

namespace {
ParaFormat aligned(int alignment)
{
    // Only alignment is set; the other fields are left at their defaults and are not written,
    // because the mask is FAlignment.
    ParaFormat format;
    format.alignment = alignment;
    return format;
}
} // namespace

// A click on the button that is already down still runs its handler and writes the same alignment
// again.
void TFormatBar::RxSpeedButton13Click() { paragraphClick(aligned(ParaFormat::Left), FAlignment); }
void TFormatBar::RxSpeedButton14Click() { paragraphClick(aligned(ParaFormat::Center), FAlignment); }
void TFormatBar::RxSpeedButton15Click() { paragraphClick(aligned(ParaFormat::Right), FAlignment); }

void TFormatBar::RxSpeedButton16Click()
{
    // The control adjusts the left indent with the numbering: at least 10
    // points with bullets, 0 without.
    ParaFormat format;
    // Reads the state after the click flipped it: down now means bullets on.
    format.numbering = RxSpeedButton16->isChecked() ? ParaFormat::Bullet : ParaFormat::None;
    paragraphClick(format, FNumbering);
}

void TFormatBar::FontComboBox1Change()
{
    // Emitted before the checks, so the name goes out during a showing and with no document too.
    Q_EMIT FontNameChanged(FontComboBox1->FontName());
    // Returns silently, without a beep, unlike the button handlers.
    if (!activeEdit() || activeSyncing())
        return;
    CharFormat format;
    format.name = FontComboBox1->FontName();
    ActiveTextAttributes().Set(format, FName);
}

void TFormatBar::ComboBox2Change()
{
    if (!activeEdit() || activeSyncing())
        return;
    CharFormat format;
    // SizeFromText throws Failure for a size out of range; the exception leaves before Set, so
    // nothing is written.
    format.setSize(SizeFromText(ComboBox2->currentText()));
    ActiveTextAttributes().Set(format, FSize);
}

int TFormatBar::SizeFromText(const QString &text)
{
    // The range check follows, so only a size from kMinSizePoints to kMaxSizePoints is returned.
    const int points = StrToInt(text);
    // A file keeps no other sizes: what the box took must come back from
    // saving and reading as it was.
    if (points < docformat::kMinSizePoints || points > docformat::kMaxSizePoints)
        throw Failure(QStringLiteral("Die Schriftgröße muss zwischen %1 und %2 Punkt liegen")
                          .arg(docformat::kMinSizePoints)
                          .arg(docformat::kMaxSizePoints));
    return points;
}

void TFormatBar::UpDown1Changing(bool *)
{
    // The box still shows the number from before the step.
    ComboBox2Change();
}

void TFormatBar::ColorComboBox1Change()
{
    if (!activeEdit() || FShowing)
        return;
    CharFormat format;
    // autoColor is cleared so the picked colour is written as an explicit foreground;
    // applyCharFormat would otherwise clear the foreground.
    format.autoColor = false;
    format.color = ColorComboBox1->ColorValue();
    ActiveTextAttributes().Set(format, FColor);
}
