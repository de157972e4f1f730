#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

/// The about box (`AboutBox`): program name, version, icon and a free text
/// on a fixed-size modal box whose title bar offers only closing. `TAbout`
/// fills and shows it.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QFrame *Panel1 = nullptr;       // bevelled panel holding the labels and the image
    QLabel *Label1 = nullptr;       // "Velkor", red
    QLabel *Label2 = nullptr;       // "Software", green
    QLabel *NoticeLabel = nullptr;  // one line of our own
    QLabel *Label3 = nullptr;       // "Velkor-Software"
    QLabel *Image1 = nullptr;       // the application icon
    QLabel *Name = nullptr;         // program name
    QLabel *Version = nullptr;      // version line
    QLabel *Extrainfo = nullptr;    // free text, wrapped within its box
    QPushButton *OKButton = nullptr; // default button, closes the box

    void FormCreate();     // the application's icon and title
    void OKButtonClick();  // closes the box

    /// Sets a label's caption; a label without a fixed size grows or shrinks
    /// to its text.
    static void SetCaption(QLabel *label, const QString &text);

    /// Puts the box in the middle of the screen it will show on.
    void CenterOnScreen();
};
