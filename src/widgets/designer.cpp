/*
 * These are widget helpers shared by the frame and the document windows. Hints live in a "hint"
 * property that is mirrored to accessibility, and menus carry GroupIndex and HelpContext
 * properties that MergeMenuGroups and HelpContextOf read back. Speed buttons get their
 * screen-reader interface from a factory installed on the first MakeSpeedButton call. TSplitter
 * resizes its panel only on release, after a drag line has followed the mouse. TUpDown starts each
 * step from the number its box shows, and TColorComboBox caches the last colour so that Change
 * fires only for a different pick.
 */
#include "widgets/designer.h"

#include "widgets/dialogs.h"
#include "system/strtoint.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>

QString LongHint(const QString &hint)
{
    // Splits at the first bar only, so "a|b|c" gives "b|c"; a hint without a bar is returned
    // whole.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

static QString withoutAmpersands(QString caption)
{
    // The index still advances after a removal, so the character that moved into place i is kept:
    // "&Datei" gives "Datei", "A&&B" gives "A&B".
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&'))
            caption.remove(i, 1); // "&&" keeps one "&"
    }
    return caption;
}

void SetHint(QWidget *control, const QString &hint, const QString &caption)
{
    // HintOf and HintUnder read this property back; the accessible description gets the whole
    // hint, bar included.
    control->setProperty("hint", hint);
    control->setAccessibleDescription(hint);
    control->setAccessibleName(caption.isEmpty() ? hint : withoutAmpersands(caption));
}

bool IsEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // The keypad flag is masked out before the comparison, so keypad Enter counts while
    // Shift+Return or Ctrl+Enter does not.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QString HintOf(const QObject *object)
{
    return object ? object->property("hint").toString() : QString();
}

QString HintUnder(const QWidget *control)
{
    // Walks from the control up through its parents; a hint with nothing after its bar counts as
    // none, and the walk goes on.
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        const QString hint = LongHint(HintOf(w));
        if (!hint.isEmpty())
            return hint;
    }
    return {};
}

QMenu *MakeMenu(QWidget *owner, const char *name, const QString &caption, const QString &hint,
                int group, int helpContext)
{
    // The menu and its menu action share one object name; the action holds the hint, the status
    // tip and the GroupIndex and HelpContext properties that GroupOf and HelpContextOf read.
    auto *menu = new QMenu(caption, owner);
    menu->setObjectName(QString::fromLatin1(name));
    QAction *a = menu->menuAction();
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("hint", hint);
    a->setStatusTip(hint);
    a->setProperty("GroupIndex", group);
    a->setProperty("HelpContext", helpContext);
    return menu;
}

QAction *MakeItem(QMenu *menu, const char *name, const QString &caption,
                  const QKeySequence &shortcut, const QString &hint)
{
    auto *a = new QAction(caption, menu);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(shortcut);
    a->setProperty("hint", hint);
    a->setStatusTip(hint);
    // Items carry HelpContext 0, the same value HelpContextOf returns for a null action.
    a->setProperty("HelpContext", 0);
    menu->addAction(a);
    return a;
}

QAction *MakeSeparator(QMenu *menu, const char *name)
{
    QAction *a = menu->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

int GroupOf(const QMenu *menu)
{
    // A menu not made by MakeMenu has no GroupIndex property, and an invalid QVariant converts to
    // 0, so it reads as group 0.
    return menu->menuAction()->property("GroupIndex").toInt();
}

int HelpContextOf(const QAction *action)
{
    return action ? action->property("HelpContext").toInt() : 0;
}

QList<QMenu *> MergeMenuGroups(const QList<QMenu *> &frame, const QList<QMenu *> &document)
{
    // Collects each distinct group of both lists and sorts them ascending, so the bar follows
    // group order rather than list order.
    QList<int> groups;
    for (const QList<QMenu *> *list : {&frame, &document})
        for (QMenu *m : *list)
            if (!groups.contains(GroupOf(m)))
                groups << GroupOf(m);
    std::sort(groups.begin(), groups.end());

    QList<QMenu *> result;
    for (int g : std::as_const(groups)) {
        // Whole groups are replaced: for frame groups {0, 1, 5} and document groups {1, 2}, the
        // result is the frame's 0, the document's 1 and 2, then the frame's 5, each in its own
        // list's order.
        const bool documentHasIt = std::any_of(document.begin(), document.end(),
                                               [g](QMenu *m) { return GroupOf(m) == g; });
        for (QMenu *m : documentHasIt ? document : frame)
            if (GroupOf(m) == g)
                result << m;
    }
    return result;
}

namespace {

/// What a screen reader sees of a speed button: a button, or a check box when
/// it stays down, named and described by its hint. Its action (press or
/// toggle) clicks the button as the mouse does, so that the button's command
/// runs; a bare toggle would only change how the button looks.
class SpeedButtonAccessible : public QAccessibleWidget
{
public:
    explicit SpeedButtonAccessible(QToolButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QToolButton *button() const { return static_cast<QToolButton *>(widget()); }

    QAccessible::Role role() const override
    {
        // Role and state are read from the button on each query, so a later change to checkable
        // shows at once.
        return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->isCheckable()) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        // pressed mirrors isDown(), independently of the checked state.
        s.pressed = button()->isDown();
        return s;
    }
    QStringList actionNames() const override
    {
        // A disabled button offers no action, and doAction ignores requests while it is disabled.
        if (!button()->isEnabled())
            return {};
        return {button()->isCheckable() ? toggleAction() : pressAction()};
    }
    void doAction(const QString &action) override
    {
        // Only the single offered action name is honoured; click() emits clicked() and flips a
        // checkable button's state the way a mouse click does.
        if (button()->isEnabled() && (action == pressAction() || action == toggleAction()))
            button()->click();
    }
    // No key binding is reported, to match the shortcut that MakeSpeedButton clears.
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *speedButtonAccessible(const QString &, QObject *object)
{
    auto *button = qobject_cast<QToolButton *>(object);
    // Returning null for every other object leaves it to Qt's own accessible interfaces.
    if (button && button->property("speedButton").toBool())
        return new SpeedButtonAccessible(button);
    return nullptr;
}

} // namespace

QToolButton *MakeSpeedButton(QWidget *parent, const char *name, const QString &caption,
                             const QString &hint, const QRect &geometry, const QIcon &glyph)
{
    // The function-local static runs its initializer once, so the factory is installed by the
    // first speed button made and never again.
    static const bool accessible = [] {
        QAccessible::installFactory(speedButtonAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    auto *b = new QToolButton(parent);
    // The accessibility factory recognises speed buttons by this property alone.
    b->setProperty("speedButton", true);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    // setText() binds Alt+letter to the button everywhere in the window; the
    // frame presses it itself, and only while its own controls have the focus.
    b->setShortcut(QKeySequence());
    b->setAutoRaise(true);
    // NoFocus means a click on the button leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    if (!glyph.isNull()) {
        b->setIcon(glyph);
        b->setIconSize(QSize(16, 16));
        // With a glyph, the button shows only the icon when there is no caption and otherwise the
        // caption under the 16×16 icon.
        b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    b->setToolTip(hint);
    SetHint(b, hint, caption);
    // An invalid rectangle, such as a default QRect, leaves the position and size untouched.
    if (geometry.isValid())
        b->setGeometry(geometry);
    return b;
}

// --- TStatusBar -------------------------------------------------------------

TStatusBar::TStatusBar(QWidget *parent) : QStatusBar(parent), m_label(new QLabel(this))
{
    // Plain text keeps a status text containing '<' from being read as rich text; stretch 1 gives
    // the field the bar's free width.
    m_label->setObjectName(QStringLiteral("SimpleText"));
    m_label->setTextFormat(Qt::PlainText);
    addWidget(m_label, 1);
}

QString TStatusBar::SimpleText() const
{
    return m_simple;
}

void TStatusBar::SetSimpleText(const QString &text)
{
    m_simple = text;
    // While progress is shown the new simple text is only stored, and it appears once
    // SetProgressText is called with empty text.
    if (m_progress.isEmpty())
        m_label->setText(text);
}

void TStatusBar::SetProgressText(const QString &text)
{
    m_progress = text;
    m_label->setText(text.isEmpty() ? m_simple : text);
}

QString TStatusBar::ShownText() const
{
    return m_label->text();
}

// --- TSplitter --------------------------------------------------------------

TSplitter::TSplitter(QWidget *parent, QWidget *panel, Side side)
    : QWidget(parent), m_panel(panel), m_side(side)
{
    // The fixed 3-pixel width is also the drag line's width and enters the right bound in
    // clampedLineX.
    setFixedWidth(3);
    setCursor(Qt::SplitHCursor);
}

int TSplitter::LineX() const
{
    // m_line is a QPointer, so after the release deletes the line this reads null and returns -1.
    return m_line ? m_line->x() : -1;
}

int TSplitter::clampedLineX(int parentX) const
{
    // right is the largest allowed left edge. In a parent 500 wide it is 477, so 600 becomes 477
    // and 5 becomes 20. In a parent 30 wide right is 7, max(Margin, right) is 20, and every x
    // becomes 20.
    const int right = parentWidget()->width() - Margin - width();
    return std::max(Margin, std::min(parentX, std::max(Margin, right)));
}

void TSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Keeping the grab point inside the splitter makes the line follow the mouse's travel instead
    // of jumping its left edge to the cursor.
    m_pressOffset = event->position().toPoint().x();
    m_startX = x();
    // This removes a line left over from an earlier press that never saw a left-button release;
    // deleting a null QPointer does nothing.
    delete m_line;
    // The line is a child of the parent, raised above its siblings, so it paints over the panel
    // and client area while the splitter itself stays put.
    m_line = new QWidget(parentWidget());
    m_line->setObjectName(QStringLiteral("SplitterLine"));
    m_line->setAutoFillBackground(true);
    QPalette pal = m_line->palette();
    pal.setColor(QPalette::Window, Qt::darkGray);
    m_line->setPalette(pal);
    m_line->setGeometry(clampedLineX(m_startX), y(), width(), height());
    m_line->show();
    m_line->raise();
}

void TSplitter::mouseMoveEvent(QMouseEvent *event)
{
    // Without a line, no left-button press has started a drag.
    if (!m_line)
        return;
    // The mouse position in parent coordinates minus the grab offset is where the splitter's left
    // edge would go.
    const int parentX = mapToParent(event->position().toPoint()).x() - m_pressOffset;
    m_line->move(clampedLineX(parentX), y());
}

void TSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_line || event->button() != Qt::LeftButton)
        return;
    const int parentX = mapToParent(event->position().toPoint()).x() - m_pressOffset;
    // delta is measured from the splitter's unclamped position at the press to the clamped new
    // edge.
    const int delta = clampedLineX(parentX) - m_startX;
    delete m_line;
    // A left panel 150 wide dragged 40 pixels right becomes 190, while a right panel becomes 110.
    // A result below zero stops at 0.
    const int width = m_panel->width() + (m_side == PanelOnLeft ? delta : -delta);
    m_panel->setFixedWidth(std::max(0, width));
}

// --- TUpDown ----------------------------------------------------------------

TUpDown::TUpDown(QWidget *parent)
    : QWidget(parent), UpButton(new QToolButton(this)), DownButton(new QToolButton(this))
{
    UpButton->setObjectName(QStringLiteral("Up"));
    DownButton->setObjectName(QStringLiteral("Down"));
    UpButton->setArrowType(Qt::UpArrow);
    DownButton->setArrowType(Qt::DownArrow);
    UpButton->setAccessibleName(QStringLiteral("Aufwärts"));
    DownButton->setAccessibleName(QStringLiteral("Abwärts"));
    for (QToolButton *b : {UpButton, DownButton}) {
        // The associated box keeps the keyboard focus, and auto-repeat steps again and again while
        // an arrow is held.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    connect(UpButton, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(DownButton, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::Step(int delta)
{
    int shown = 0;
    // A number typed into the box becomes the start, brought into Min..Max, so with 0..100 "250"
    // starts from 100. TryStrToInt also takes "$" hexadecimal, and text that is not a number keeps
    // the last Position.
    if (Associate && TryStrToInt(Associate->currentText(), &shown))
        Position = std::clamp(shown, Min, Max);
    bool allow = true;
    // Position already holds the clamped start here, and it stays so even when a handler refuses
    // the step.
    Q_EMIT Changing(&allow);
    if (!allow)
        return;
    int next = Position + delta;
    // Past an end, Wrap jumps to the other end (100 + 1 gives 0 for 0..100); without Wrap the
    // position stays at the end.
    if (next > Max)
        next = Wrap ? Min : Max;
    if (next < Min)
        next = Wrap ? Max : Min;
    Position = next;
    // The box is always rewritten in decimal, so "$10" becomes "17" after a step up.
    if (Associate)
        Associate->setEditText(QString::number(Position));
    // Emitted after every allowed step, even when clamping left Position where it was.
    Q_EMIT Changed();
}

void TUpDown::resizeEvent(QResizeEvent *)
{
    // The up arrow gets half the height rounded down and the down arrow the rest, so a height of
    // 21 gives 10 and 11.
    const int half = height() / 2;
    UpButton->setGeometry(0, 0, width(), half);
    DownButton->setGeometry(0, half, width(), height() - half);
}

// --- TColorComboBox ---------------------------------------------------------

namespace {

/// Draws the swatches of the colour box's list without their names.
class SwatchDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // Clearing the text and the HasDisplay feature leaves only the icon to draw, while the
        // model still holds the name.
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.clear();
        option->features &= ~QStyleOptionViewItem::HasDisplay;
    }
};

} // namespace

TColorComboBox::TColorComboBox(QWidget *parent) : QComboBox(parent)
{
    static const struct
    {
        QRgb rgb;
        const char *name;
    } colours[16] = {
        {0x000000, "Schwarz"}, {0x800000, "Kastanienbraun"}, {0x008000, "Grün"}, {0x808000, "Oliv"},
        {0x000080, "Marineblau"}, {0x800080, "Violett"}, {0x008080, "Blaugrün"}, {0x808080, "Grau"},
        {0xC0C0C0, "Silber"}, {0xFF0000, "Rot"}, {0x00FF00, "Hellgrün"}, {0xFFFF00, "Gelb"},
        {0x0000FF, "Blau"}, {0xFF00FF, "Fuchsia"}, {0x00FFFF, "Aquamarin"}, {0xFFFFFF, "Weiß"},
    };
    // The icon size matches the 24×12 swatch pixmaps, so they are drawn unscaled.
    setIconSize(QSize(24, 12));
    setItemDelegate(new SwatchDelegate(this));
    for (const auto &c : colours) {
        QPixmap swatch(24, 12);
        swatch.fill(QColor(c.rgb));
        QPainter p(&swatch);
        p.setPen(Qt::black);
        // The rectangle is drawn on the pixmap's outermost pixels as a one-pixel black outline.
        p.drawRect(0, 0, 23, 11);
        // Painting on the pixmap must end before it is copied into the icon.
        p.end();
        // The name is the entry's text, so that screen readers say it; the
        // box and its list only paint the swatch.
        addItem(QIcon(swatch), QString::fromUtf8(c.name), QColor(c.rgb));
    }
    // The first entry's colour is cached, so picking that same entry first emits nothing.
    setCurrentIndex(0);
    m_colorValue = ColorValue();
    // activated comes from user interaction, not from setCurrentIndex, so SetColorValue never sets
    // off Change.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QColor picked = itemData(index).value<QColor>();
        if (picked == m_colorValue)
            return;
        m_colorValue = picked;
        Q_EMIT Change();
    });
}

QColor TColorComboBox::ColorValue() const
{
    return currentData().value<QColor>();
}

void TColorComboBox::SetColorValue(const QColor &color)
{
    // findData matches the QColor stored as item data; a colour outside the 16 leaves both the
    // selection and the cache unchanged.
    const int i = findData(color);
    if (i >= 0) {
        setCurrentIndex(i);
        // Updating the cache keeps a later user pick of this same colour silent.
        m_colorValue = ColorValue();
    }
}

void TColorComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Clearing the current text makes the closed box draw only the current swatch, without its
    // name.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// --- dialog components --------------------------------------------------------

TFileDialog::TFileDialog(Kind kind)
    : DialogKind(kind),
      Title(kind == Open ? QStringLiteral("Öffnen") : QStringLiteral("Speichern unter")),
      Filter(QStringLiteral("Rich-Text-Format (*.RTF)|*.RTF|Textdatei (*.TXT)|*.TXT|Alle Dateien (*.*)|*.*"))
{
}

bool TFileDialog::Execute(QWidget *parent)
{
    // The request hands Title, Filter and FilterIndex, where 1 selects the first pair, to the
    // dialogs() seam, which decides how the dialog appears.
    FileDialogRequest request;
    request.title = Title;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    const std::optional<QString> chosen = DialogKind == Open
                                              ? dialogs().openFileName(parent, request)
                                              : dialogs().saveFileName(parent, request);
    // An empty result, such as a cancelled dialog, leaves FileName as it was.
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}

bool TPrintDialog::Execute(QWidget *parent)
{
    // The print and printer set-up components both pass their printer pointer to the seam and
    // return its answer unchanged.
    return dialogs().printDialog(parent, m_printer);
}

bool TPrinterSetupDialog::Execute(QWidget *parent)
{
    return dialogs().printerSetupDialog(parent, m_printer);
}
