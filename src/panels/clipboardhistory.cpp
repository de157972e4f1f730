/*
 * Builds the clipboard history panel: a list whose rows show a shortened one-line picture of each
 * entry while the entry's full text is stored under EntryRole, a field showing the clipboard's
 * current text, and two buttons that delete one or all entries. The constructor creates and
 * connects the widgets but lays nothing out; Dock() must run afterwards to place them. Button
 * clicks, double-clicks and Enter in the list reach their handlers through runGuarded. Entries
 * come in through AddEntry or RememberClipboard, and a double-click hands the selected entry's
 * full text to the edit that the ActiveDocumentSource reports as active.
 */
#include "panels/clipboardhistory.h"

#include "model/textchars.h"
#include "widgets/activedocumentsource.h"

#include "widgets/beep.h"
#include "system/clipboardtext.h"
#include "widgets/designer.h"
#include "widgets/errordisplay.h"
#include "system/errors.h"
#include "widgets/richedit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <limits>
#include <memory>
#include <new>

namespace {

const QString kCannotInsert = QStringLiteral("Kann Zeile nicht einfügen");

using textchars::isLineBreak;

} // namespace

// FCapacity starts at the largest int, so AddEntry refuses nothing until SetCapacity lowers the
// bound.
ClipboardHistory::ClipboardHistory(QWidget *parent, const ActiveDocumentSource *active)
    : QFrame(parent), FActive(active), FCapacity(std::numeric_limits<int>::max())
{
    setObjectName(QStringLiteral("Panel6"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedWidth(118);

    Panel7 = new QFrame(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    Panel7->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel7->setFixedHeight(45);
    RxSpeedButton17 = MakeSpeedButton(Panel7, "RxSpeedButton17", QStringLiteral("Löschen"),
                                      QStringLiteral("Zeile löschen"), QRect());
    RxSpeedButton18 = MakeSpeedButton(Panel7, "RxSpeedButton18", QStringLiteral("Alles Löschen"),
                                      QStringLiteral("Liste löschen"), QRect());
    for (QToolButton *b : {RxSpeedButton17, RxSpeedButton18}) {
        b->setFixedHeight(21);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    TextListBox1 = new QListWidget(this);
    TextListBox1->setObjectName(QStringLiteral("TextListBox1"));
    TextListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    TextListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TextListBox1->setTextElideMode(Qt::ElideNone);
    SetHint(TextListBox1, QStringLiteral("Gesicherte Zwischenablage"));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedHeight(21);
    SetHint(Edit1, QStringLiteral("Zwischenablage"));

    connect(RxSpeedButton17, &QToolButton::clicked, this, [this] { runGuarded([this] { RxSpeedButton17Click(); }); });
    connect(RxSpeedButton18, &QToolButton::clicked, this, [this] { runGuarded([this] { RxSpeedButton18Click(); }); });
    // Mouse events arrive at the viewport and key events at the list itself, so both need the
    // filter for double-click and Enter to be seen.
    TextListBox1->viewport()->installEventFilter(this);
    TextListBox1->installEventFilter(this);
}

ClipboardHistory::~ClipboardHistory()
{
    // The child widgets outlive this part of the object: keep them from
    // calling back into it while they are taken down.
    RxSpeedButton17->disconnect(this);
    RxSpeedButton18->disconnect(this);
    TextListBox1->viewport()->removeEventFilter(this);
    TextListBox1->removeEventFilter(this);
}

void ClipboardHistory::Dock()
{
    auto *buttons = new QVBoxLayout(Panel7);
    buttons->setContentsMargins(1, 1, 1, 1);
    buttons->setSpacing(0);
    buttons->addWidget(RxSpeedButton17);
    buttons->addWidget(RxSpeedButton18);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(Panel7);
    column->addWidget(TextListBox1, 1);
    column->addWidget(Edit1);
}

// The first click of a double-click has already selected the row under the pointer, so
// TextListBox1DblClick reads that row through the selection.
bool ClipboardHistory::eventFilter(QObject *watched, QEvent *event)
{
    // Any double-click in the list counts, on an entry or below the last one.
    if (watched == TextListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        runGuarded([this] { TextListBox1DblClick(); });
        return false; // the list handles the click as usual
    }
    // Enter on the list does what a double-click does.
    if (watched == TextListBox1 && IsEnterKey(event)) {
        runGuarded([this] { TextListBox1DblClick(); });
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// The loop ends either at the end of the entry or once the row holds RowChars characters. For
// example, "ab\r\ncd" becomes "ab¶cd". A 300-character entry without breaks becomes its first 256
// characters followed by "…", which is the RowChars + 1 reserved. An entry of exactly 256
// characters is shown whole, with no "…".
QString ClipboardHistory::RowText(const QString &entry)
{
    QString row;
    row.reserve(qMin<qsizetype>(entry.size(), RowChars) + 1);
    qsizetype i = 0;
    for (; i < entry.size() && row.size() < RowChars; ++i) {
        const char16_t u = entry.at(i).unicode();
        if (isLineBreak(u)) {
            if (u == u'\r' && i + 1 < entry.size() && entry.at(i + 1) == u'\n')
                ++i;
            row += QChar(0x00B6);
        } else {
            row += QChar(u);
        }
    }
    // The row filled up while characters of the entry were left.
    if (i < entry.size()) {
        // Never end the row on half a surrogate pair.
        if (!row.isEmpty() && row.back().isHighSurrogate())
            row.chop(1);
        row += QChar(0x2026);
    }
    return row;
}

void ClipboardHistory::ShowText(const QString &text)
{
    Edit1->setText(RowText(text));
    // setText leaves the cursor at the end, so without this step a long picture would show its
    // tail rather than its beginning.
    Edit1->setCursorPosition(0);
}

void ClipboardHistory::ShowClipboardText()
{
    ShowText(ClipboardText());
}

// The capacity check comes before any allocation. The unique_ptr owns the item until addItem has
// taken it, so a bad_alloc from RowText, the item or addItem leaks nothing and reaches the caller
// as the same Failure.
void ClipboardHistory::AddEntry(const QString &text)
{
    if (TextListBox1->count() >= FCapacity)
        throw Failure(kCannotInsert);
    try {
        auto item = std::make_unique<QListWidgetItem>(RowText(text));
        item->setData(EntryRole, text);
        TextListBox1->addItem(item.get());
        item.release();
    } catch (const std::bad_alloc &) {
        throw Failure(kCannotInsert);
    }
}

void ClipboardHistory::RememberClipboard()
{
    const QString text = ClipboardText();
    AddEntry(text);
    ShowText(text);
}

void ClipboardHistory::RxSpeedButton17Click()
{
    const QList<QListWidgetItem *> selected = TextListBox1->selectedItems();
    if (selected.isEmpty()) {
        Beep();
        return;
    }
    // With SingleSelection at most one item is selected, and deleting a QListWidgetItem also
    // removes it from its list.
    delete selected.constFirst();
}

void ClipboardHistory::RxSpeedButton18Click()
{
    TextListBox1->clear();
}

void ClipboardHistory::TextListBox1DblClick()
{
    RichEdit *edit = FActive ? FActive->ActiveEdit() : nullptr;
    if (!edit) {
        Beep();
        return;
    }
    const QList<QListWidgetItem *> selected = TextListBox1->selectedItems();
    if (selected.isEmpty()) {
        Beep();
        return;
    }
    // This passes the full text stored under EntryRole, not the shortened text shown in the row.
    edit->AppendLine(selected.constFirst()->data(EntryRole).toString());
}

int ClipboardHistory::EntryCount() const
{
    return TextListBox1->count();
}

QString ClipboardHistory::Entry(int row) const
{
    // item() gives null for a row outside the list, which yields an empty string.
    const QListWidgetItem *item = TextListBox1->item(row);
    return item ? item->data(EntryRole).toString() : QString();
}
