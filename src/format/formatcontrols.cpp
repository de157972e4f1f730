#include "format/formatcontrols.h"

#include "system/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QSet>

namespace {

/// The mark of a scalable (outline) font: a small "T" on a tile.
QIcon scalableMark()
{
    static const QIcon icon = [] {
        QPixmap pm(14, 12);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.fillRect(QRect(1, 1, 12, 10), QColor(0x8080a0));
        p.setPen(Qt::white);
        p.drawLine(3, 3, 10, 3);
        p.drawLine(6, 3, 6, 9);
        p.drawLine(7, 3, 7, 9);
        return QIcon(pm);
    }();
    return icon;
}

bool isScalableFamily(const QString &family, const QSet<QString> &installed)
{
    if (installed.contains(family))
        return QFontDatabase::isScalable(family);
    // A metric-compatible name is drawn with its stand-in, which is an
    // outline font.
    return true;
}

} // namespace

// --- TFontComboBox ----------------------------------------------------------

TFontComboBox::TFontComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    setIconSize(QSize(14, 12));
    Rebuild();
    connect(this, &QComboBox::activated, this, &TFontComboBox::Change);
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        if (!m_refreshing)
            Rebuild();
    });
}

void TFontComboBox::showPopup()
{
    bool changed = false;
    {
        const QScopedValueRollback refreshing(m_refreshing, true);
        changed = refreshFontsIfChanged();
    }
    // Once, however often the database reported its change.
    if (changed)
        Rebuild();
    QComboBox::showPopup();
}

QString TFontComboBox::FontName() const
{
    return currentIndex() < 0 ? QString() : itemText(currentIndex());
}

int TFontComboBox::findFamily(const QString &name) const
{
    return m_firstByFoldedName.value(name.toCaseFolded(), -1);
}

void TFontComboBox::SetFontName(const QString &name)
{
    if (name == currentText())
        return;
    setCurrentIndex(findFamily(name));
    Q_EMIT Change();
}

void TFontComboBox::Rebuild()
{
    Rebuild(screenFontFamilies());
}

void TFontComboBox::Rebuild(const QStringList &families)
{
    const QString shown = FontName();
    const QStringList installedList = installedFontFamilies();
    const QSet<QString> installed(installedList.begin(), installedList.end());
    clear();
    m_firstByFoldedName.clear();
    for (const QString &family : families) {
        const int at = count();
        if (isScalableFamily(family, installed))
            addItem(scalableMark(), family);
        else
            addItem(family);
        const QString folded = family.toCaseFolded();
        if (!m_firstByFoldedName.contains(folded)) // the first entry wins
            m_firstByFoldedName.insert(folded, at);
    }
    const int exact = findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    setCurrentIndex(shown.isEmpty() ? -1 : exact >= 0 ? exact : findFamily(shown));
    if (FontName() != shown)
        Q_EMIT Change();
}

// --- TEditComboBox ----------------------------------------------------------

TEditComboBox::TEditComboBox(QWidget *parent) : QComboBox(parent)
{
    auto *edit = new QLineEdit(this);
    // When an edit ends (focus out) on the text of another item, the combo
    // box selects that item and reports it as activated; that is no pick.
    // This connection runs before the combo box's own.
    connect(edit, &QLineEdit::editingFinished, this, [this] { m_finishingEdit = true; });
    setLineEdit(edit);
    connect(edit, &QLineEdit::editingFinished, this, [this] { m_finishingEdit = false; });
    setInsertPolicy(QComboBox::NoInsert);
    // No inline completion: "1" must stay "1", not become "10".
    setCompleter(nullptr);
    connect(edit, &QLineEdit::textEdited, this, &TEditComboBox::Change);
    connect(this, &QComboBox::activated, this, [this] {
        if (!m_finishingEdit)
            Q_EMIT Change();
    });
}
