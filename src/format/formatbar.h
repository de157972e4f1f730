#pragma once

#include "format/textattributes.h"

#include <QObject>
#include <functional>

class QButtonGroup;
class QFrame;
class QToolButton;
class QWidget;
class RichEdit;
class TColorComboBox;
class TEditComboBox;
class TFontComboBox;
class TUpDown;

/// The format bar (`Panel8`): font, size, colour, the four style buttons,
/// alignment and bullets of the active document, and the display of the
/// format at the caret. It knows the documents only through its hooks.
class TFormatBar : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        /// The active document's rich text control, or null when there is
        /// no active document. Asked afresh by every handler.
        std::function<RichEdit *()> ActiveEdit;
        /// Whether the active document is showing its format on the bar
        /// (its FSyncing); false when there is none.
        std::function<bool()> ActiveSyncing;
        /// Sets the font of the special characters list; an empty name
        /// must leave it as it is.
        std::function<void(const QString &)> SetSpecialCharFontName;
    };

    /// Builds the bar's controls in a new panel under `parent`.
    TFormatBar(QWidget *parent, Hooks hooks);

    QFrame *Panel8;
    TFontComboBox *FontComboBox1;  // font
    TEditComboBox *ComboBox2;      // size
    TUpDown *UpDown1;              // size up/down
    TColorComboBox *ColorComboBox1;
    QToolButton *RxSpeedButton9;   // "F" bold
    QToolButton *RxSpeedButton10;  // "K" italic
    QToolButton *RxSpeedButton11;  // "U" underline
    QToolButton *RxSpeedButton12;  // "D" strike-out
    QToolButton *RxSpeedButton13;  // "Links"
    QToolButton *RxSpeedButton14;  // "Mitte"
    QToolButton *RxSpeedButton15;  // "Rechts"
    QToolButton *RxSpeedButton16;  // "Aufzählen"
    QButtonGroup *AlignmentGroup;  // exactly one of 13..15 down

    /// The character target of the active document; only to be asked while
    /// there is one.
    TTextAttributes ActiveTextAttributes() const;

    /// Shows the format at the caret of `edit`: style buttons, bullets, size,
    /// font, alignment, in this order. Runs while the document's FSyncing is
    /// set; the colour box keeps the colour last picked.
    void ShowSelectionFormat(RichEdit *edit);

    // --- handlers -----------------------------------------------------------
    void RxSpeedButton9Click();        // bold on or off
    void RxSpeedButton10Click();       // italic
    void RxSpeedButton11Click();       // underline
    void RxSpeedButton12Click();       // strike-out
    void RxSpeedButton13Click();       // left aligned
    void RxSpeedButton14Click();       // centred
    void RxSpeedButton15Click();       // right aligned
    void RxSpeedButton16Click();       // bullets on or off
    void FontComboBox1Change();        // font name
    void ComboBox2Change();            // size from the box's text
    void UpDown1Changing(bool *AllowChange); // size, before the arrows step
    void ColorComboBox1Change();       // colour

private:
    void styleClick(QToolButton *button, int flag);
    void paragraphClick(const ParaFormat &format, int fields);
    RichEdit *activeEdit() const;
    bool activeSyncing() const;

    Hooks FHooks;
};
