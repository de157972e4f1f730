#pragma once

#include "format/textattributes.h"

#include <QObject>

class ActiveDocumentSource;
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
/// format at the caret. It follows the active document through the frame's
/// ActiveDocumentSource: it shows that document's format whenever it becomes active
/// or its caret format changes, and only that document's. Showing a format
/// never writes one.
class TFormatBar : public QObject
{
    Q_OBJECT

public:
    /// Builds the bar's controls in a new panel under `parent`; `active`
    /// outlives the bar.
    TFormatBar(QWidget *parent, ActiveDocumentSource &active);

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
    /// font, alignment, in this order; the colour box keeps the colour last
    /// picked. The handlers this sets off write nothing.
    void ShowSelectionFormat(RichEdit *edit);
    /// Shows the active document's format, if there is one.
    void ShowActiveFormat();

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
    /// The size in the box's text: a whole number from 1 to 1638 points (what
    /// a file keeps); raises Failure for any other text.
    static int SizeFromText(const QString &text);
    void UpDown1Changing(bool *AllowChange); // size, before the arrows step
    void ColorComboBox1Change();       // colour

protected:
    /// A wheel over a box that does not have the focus changes nothing.
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    /// The font box changed (by the user or by a showing): the special
    /// characters list takes the name; an empty name leaves it.
    void FontNameChanged(const QString &name);

private:
    void styleClick(QToolButton *button, int flag);
    void paragraphClick(const ParaFormat &format, int fields);
    RichEdit *activeEdit() const;
    bool activeSyncing() const;

    ActiveDocumentSource &FActive;
    bool FShowing = false; ///< set while ShowSelectionFormat runs
};
