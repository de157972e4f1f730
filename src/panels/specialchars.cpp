/*
 * Builds the special characters panel: an editable combo box whose text picks the category ANSI or
 * HTML, and a list of that category's items, which a double-click or Enter inserts into the active
 * edit as plain text. FillSpecialCharList refills the list from the category the combo box's text
 * names; the ANSI list holds Windows-1252 codes 32 to 255 as Unicode characters, and the HTML list
 * holds the items of kEntities. A delegate draws the codes that Windows-1252 leaves undefined as
 * dashed boxes showing their hexadecimal code, and accessible names describe the rows that show
 * nothing. Dock() must run after construction to lay the widgets out.
 */
#include "panels/specialchars.h"

#include "widgets/activedocumentsource.h"
#include "widgets/beep.h"
#include "widgets/richedit.h"
#include "system/codepages.h"
#include "widgets/designer.h"
#include "widgets/errordisplay.h"
#include "system/errors.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QString kListIndexError = QStringLiteral("Listenindex außerhalb des zulässigen Bereichs");
// The constructor and SetListFontName share this size, so changing the family keeps the size;
// codeFont scales it by 11/19, which gives an 11 px code font.
constexpr int kListPixelSize = 19;

struct Entity
{
    const char16_t *item;
    const char *text;
};

// Searched in this order, comparing the item exactly.
constexpr Entity kEntities[] = {
    {u"(C)", "&copy;"}, {u"(R)", "&reg;"},   {u"Ä", "&Auml;"},  {u"Ö", "&Ouml;"},
    {u"Ü", "&Uuml;"},   {u"ä", "&auml;"},    {u"ö", "&ouml;"},  {u"ü", "&uuml;"},
    {u"ß", "&szlig;"},  {u"\"", "&quot;"},   {u"&", "&amp;"},
};

/// Draws the codes Windows-1252 leaves undefined as a dashed box holding the
/// code in hexadecimal, so that their rows do not look empty; all other rows
/// as usual.
class UndefinedCodeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Undefined codes are drawn in two steps: the style draws the row's background and selection,
    // then the painter draws a dashed box and the hexadecimal code on top. The pen uses the
    // highlighted text color on a selected row, so the box stays visible on the highlight.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!SpecialChars::IsUndefinedCode(text)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Without the text, the style draws only the background, selection and focus, so the
        // undefined code's glyph does not appear under the box.
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const QRect box = boxRect(opt.font, textRect);
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor ink = opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                             selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        painter->setPen(QPen(ink, 1, Qt::DashLine));
        // A 1 px pen on drawRect covers one pixel beyond the right and bottom edges; shrinking the
        // rectangle by one keeps the outline inside the box.
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        painter->setFont(codeFont(opt.font));
        painter->drawText(box, Qt::AlignCenter, codeText(text));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (SpecialChars::IsUndefinedCode(text)) {
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            size.setWidth(qMax(size.width(), boxRect(opt.font, QRect(0, 0, 0, size.height())).width() + 8));
        }
        return size;
    }

private:
    static QFont codeFont(const QFont &base)
    {
        QFont f = base;
        // With a 19 px list font this gives 19 × 11 / 19 = 11 px. With a 10 px font, 110 / 19 = 5,
        // which the lower bound raises to 7.
        f.setPixelSize(qMax(7, QFontInfo(base).pixelSize() * 11 / 19));
        return f;
    }
    static QString codeText(const QString &item)
    {
        return QString::number(item.at(0).unicode(), 16).toUpper();
    }
    static QRect boxRect(const QFont &base, const QRect &textRect)
    {
        const QFontMetrics fm(codeFont(base));
        const int w = fm.horizontalAdvance(QStringLiteral("8D")) + 6;
        // The box is never taller than the row's text area and is centered in it: in a 24 px text
        // area with h = 17, the box starts 3 px below the top.
        const int h = qMin(textRect.height(), fm.height() + 4);
        return QRect(textRect.left() + 1, textRect.top() + (textRect.height() - h) / 2, w, h);
    }
};

} // namespace

SpecialChars::SpecialChars(QWidget *parent, const ActiveDocumentSource *active)
    : QFrame(parent), FActive(active)
{
    setObjectName(QStringLiteral("Panel5"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedWidth(111);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // Typed letters stay as typed: completing "h" to "HTML" would show a
    // category the user has not finished typing.
    ComboBox1->setCompleter(nullptr);
    ComboBox1->addItems({QStringLiteral("ANSI"), QStringLiteral("HTML")});
    // editTextChanged is connected only after this line, so setting the initial text here does not
    // run ComboBox1Change.
    ComboBox1->setEditText(QStringLiteral("ANSI"));
    ComboBox1->setFixedHeight(21);
    SetHint(ComboBox1, QStringLiteral("Sonderzeichenkategorie"));

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The delegate has the list as its parent and is deleted with it.
    ListBox1->setItemDelegate(new UndefinedCodeDelegate(ListBox1));
    QFont listFont(QStringLiteral("MS Sans Serif"));
    listFont.setPixelSize(kListPixelSize);
    ListBox1->setFont(listFont);
    QPalette pal = ListBox1->palette();
    pal.setColor(QPalette::Text, Qt::black);
    ListBox1->setPalette(pal);
    SetHint(ListBox1, QStringLiteral("Sonderzeichen"));

    connect(ComboBox1, &QComboBox::editTextChanged, this, [this] { runGuarded([this] { ComboBox1Change(); }); });
    // Mouse events arrive at the viewport and key events at the list itself, so both need the
    // filter.
    ListBox1->viewport()->installEventFilter(this);
    ListBox1->installEventFilter(this);
}

SpecialChars::~SpecialChars()
{
    // The child widgets outlive this part of the object: keep them from
    // calling back into it while they are taken down.
    ComboBox1->disconnect(this);
    ListBox1->viewport()->removeEventFilter(this);
    ListBox1->removeEventFilter(this);
}

void SpecialChars::Dock()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    column->addWidget(ComboBox1);
    column->addWidget(ListBox1, 1);
}

bool SpecialChars::eventFilter(QObject *watched, QEvent *event)
{
    // Any double-click in the list counts, on an item or below the last one.
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        runGuarded([this] { ListBox1DblClick(); });
        return false; // the list handles the click as usual
    }
    // Enter on the list does what a double-click does.
    if (watched == ListBox1 && IsEnterKey(event)) {
        runGuarded([this] { ListBox1DblClick(); });
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// Only a-z are upper-cased, so "ansi" or "hTmL" pick their category, while any other text, such as
// "AN" while it is being typed or text with spaces, gives None.
SpecialChars::Category SpecialChars::CategoryOf(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    if (upper == QLatin1String("ANSI"))
        return Category::Ansi;
    if (upper == QLatin1String("HTML"))
        return Category::Html;
    return Category::None;
}

SpecialChars::Category SpecialChars::CurrentCategory() const
{
    return CategoryOf(ComboBox1->currentText());
}

QStringList SpecialChars::AnsiList()
{
    QStringList out;
    out.reserve(224);
    // Codes 0 to 31 are left out; codes 32 to 255 make the 224 entries reserved above.
    for (int code = 32; code <= 255; ++code)
        out << QString(codepages::cp1252ToUnicode(static_cast<unsigned char>(code)));
    return out;
}

QStringList SpecialChars::HtmlList()
{
    QStringList out;
    for (const Entity &e : kEntities)
        out << QString::fromUtf16(e.item);
    return out;
}

QString SpecialChars::HtmlEntityOf(const QString &item)
{
    for (const Entity &e : kEntities)
        if (item == QStringView(e.item))
            return QString::fromLatin1(e.text);
    return QString();
}

// Items of several characters, such as "(C)", come back unchanged. An undefined code such as
// U+0081 gets "81 (nicht belegt)", the space and the two invisible marks get their German names,
// and any other non-printing or blank character gets "Zeichen" and its code. Every other item is
// its own name.
QString SpecialChars::AccessibleNameOf(const QString &item)
{
    if (item.size() != 1)
        return item;
    const char16_t u = item.at(0).unicode();
    const QString code = QString::number(u, 16).toUpper();
    if (IsUndefinedCode(item))
        return QStringLiteral("%1 (nicht belegt)").arg(code);
    switch (u) {
    case u' ': return QStringLiteral("Leerzeichen");
    case 0xA0: return QStringLiteral("Geschütztes Leerzeichen");
    case 0xAD: return QStringLiteral("Bedingter Trennstrich");
    default: break;
    }
    // Other characters without a visible shape: by their code.
    if (!item.at(0).isPrint() || item.at(0).isSpace())
        return QStringLiteral("Zeichen %1").arg(code);
    return item;
}

// Only single-character items qualify, so the HTML items never count as undefined codes.
bool SpecialChars::IsUndefinedCode(const QString &item)
{
    if (item.size() != 1)
        return false;
    const char16_t u = item.at(0).unicode();
    return u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D;
}

// The category is read twice, so text naming neither category leaves the list empty. The
// accessible text is set only where it differs from the item, so ordinary characters keep the
// default.
void SpecialChars::FillSpecialCharList()
{
    ListBox1->clear();
    if (CurrentCategory() == Category::Ansi) {
        const QStringList items = AnsiList();
        ListBox1->addItems(items);
        // A screen reader names the undefined codes as the list draws them,
        // and the characters that show nothing by what they are.
        for (int row = 0; row < ListBox1->count(); ++row) {
            QListWidgetItem *item = ListBox1->item(row);
            const QString name = AccessibleNameOf(item->text());
            if (name != item->text())
                item->setData(Qt::AccessibleTextRole, name);
        }
    }
    if (CurrentCategory() == Category::Html)
        ListBox1->addItems(HtmlList());
    // Clearing the current row and selection means that Enter before any row is chosen makes
    // selectedItemText raise the list-index Failure.
    ListBox1->setCurrentRow(-1);
    ListBox1->clearSelection();
}

QString SpecialChars::selectedItemText() const
{
    const QList<QListWidgetItem *> selected = ListBox1->selectedItems();
    if (selected.isEmpty())
        throw Failure(kListIndexError);
    return selected.constFirst()->text();
}

// The category is read from the combo box's current text at the moment of the click. With category
// None nothing is inserted, and an HTML item without an entry in kEntities inserts nothing either.
void SpecialChars::ListBox1DblClick()
{
    RichEdit *edit = FActive ? FActive->ActiveEdit() : nullptr;
    if (!edit) {
        Beep();
        return;
    }
    // As a paste of the plain text, the clipboard left as it was.
    const auto insert = [edit](const QString &text) { edit->InsertPlainText(text); };
    if (CurrentCategory() == Category::Ansi) {
        insert(selectedItemText());
    } else if (CurrentCategory() == Category::Html) {
        const QString entity = HtmlEntityOf(selectedItemText());
        if (!entity.isEmpty())
            insert(entity);
    }
}

// An empty name leaves the font as it was; the pixel size is set again so the list keeps
// kListPixelSize whatever the new family.
void SpecialChars::SetListFontName(const QString &name)
{
    if (name.isEmpty())
        return;
    QFont f = ListBox1->font();
    f.setFamily(name);
    f.setPixelSize(kListPixelSize);
    ListBox1->setFont(f);
}
