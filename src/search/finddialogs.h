#pragma once

#include "model/findoptions.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// The standard find dialog (`FindDialog1`): modeless, one for the whole run.
/// It keeps its find text, options and last screen position between openings.
/// Every press of a button sets Options() afresh from the controls plus the
/// flag of that button and raises the button's event.
class TFindDialog : public QDialog
{
    Q_OBJECT

public:
    /// Longest find and replace text the fields take.
    static constexpr int MaxTextLength = 255;

    explicit TFindDialog(QWidget *parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString &text);

    /// The options of the last button press; before any, what SetOptions or
    /// the start gave (frDown). SetOptions also sets the controls; the
    /// replace dialog keeps frDown whatever it is given.
    TFindOptions Options() const { return FOptions; }
    void SetOptions(TFindOptions options);

    /// Opens the dialog, modeless, where it was last closed (the first time
    /// where the window system puts it); one that is open comes to the front.
    void Execute();
    /// Closes the window; texts and options stay for the next opening.
    void CloseDialog();

    /// The button presses as the user makes them (for tests and accessibility).
    void ClickFindNext();

    QLabel *FindLabel;
    QLineEdit *FindEdit;           // "Su&chen nach:"
    QCheckBox *WholeWordBox;       // "Nur &ganzes Wort suchen"
    QCheckBox *MatchCaseBox;       // "Groß-/Klein&schreibung beachten"
    QGroupBox *DirectionGroup;     // "Richtung" (find dialog only)
    QRadioButton *UpButton;        // "Nach &oben"
    QRadioButton *DownButton;      // "Nach &unten"
    QPushButton *FindNextButton;   // "&Weitersuchen", the default button
    QPushButton *CloseButton;      // "Abbrechen"
    // The replace dialog's own fields and buttons; null in the find dialog.
    QLabel *ReplaceLabel = nullptr;
    QLineEdit *ReplaceEdit = nullptr;        // "Ersetzen &durch:"
    QPushButton *ReplaceButton = nullptr;    // "&Ersetzen"
    QPushButton *ReplaceAllButton = nullptr; // "&Alle ersetzen"

Q_SIGNALS:
    /// The find-next button was pressed (Options() holds frFindNext).
    void OnFind();

protected:
    /// Builds the replace dialog's form instead of the find dialog's.
    TFindDialog(QWidget *parent, bool replace);

    /// Sets Options() from the controls plus `button`.
    void TakeOptions(TFindOption button);

    void hideEvent(QHideEvent *event) override;

private:
    void build(bool replace);
    /// The options the controls show now, without a button's flag.
    TFindOptions ControlOptions() const;
    /// Enables the buttons that need a find text.
    void UpdateButtons();

    bool FReplace = false;
    TFindOptions FOptions = frDown;
    std::optional<QPoint> FPosition;
};

/// The standard replace dialog (`ReplaceDialog1`): a find text and a replace
/// text, match case and whole word; no choice of direction, its options always
/// hold frDown.
class TReplaceDialog : public TFindDialog
{
    Q_OBJECT

public:
    explicit TReplaceDialog(QWidget *parent = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString &text);

    void ClickReplace();
    void ClickReplaceAll();

Q_SIGNALS:
    /// The replace or the replace-all button was pressed (Options() holds
    /// frReplace or frReplaceAll).
    void OnReplace();
};
