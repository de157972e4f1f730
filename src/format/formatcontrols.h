#pragma once

#include <QComboBox>
#include <QHash>
#include <QStringList>

/// The font box: a drop-down list of the screen's font families that the
/// user picks from but cannot type into. Scalable fonts carry a small mark
/// before their name. `Change` runs on every pick and every SetFontName()
/// that is not a no-op; the list follows the system's fonts, also those
/// installed while the program runs.
class TFontComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TFontComboBox(QWidget *parent = nullptr);

    /// The selected entry's text, or an empty text when none is selected.
    QString FontName() const;
    /// The same text as shown: nothing happens. Otherwise the first entry
    /// equal to `name` without regard to case is selected, or none when no
    /// entry matches, and `Change` runs.
    void SetFontName(const QString &name);

    /// Fills the list anew (from the screen's fonts, or from `families` as
    /// given) and selects the shown name again; `Change` runs only if the
    /// shown name is then different.
    void Rebuild();
    void Rebuild(const QStringList &families);

    /// Opening the list first brings it up to date with fonts installed or
    /// removed since (see refreshFontsIfChanged).
    void showPopup() override;

Q_SIGNALS:
    void Change();

private:
    int findFamily(const QString &name) const;

    QHash<QString, int> m_firstByFoldedName;
    bool m_refreshing = false; ///< the font database is being read anew
};

/// An editable drop-down box whose `Change` runs on each change of its text
/// by the user's editing (typing, deleting, pasting) and on each pick from
/// the list, but not when the program sets its text.
class TEditComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TEditComboBox(QWidget *parent = nullptr);

Q_SIGNALS:
    void Change();

private:
    bool m_finishingEdit = false;
};
