/*
 * Builds a fixed-size about dialog whose children sit at hard-coded pixel positions, most of them
 * inside an etched panel. The constructor creates every widget and wires the OK button to
 * accept(). Only then does it call FormCreate, which needs Image1 and Name to exist already.
 * Callers can then change captions through SetCaption, which resizes only labels without a fixed
 * size, and place the box with CenterOnScreen before showing it.
 */
#include "app/about.h"

#include "system/apptitle.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

QFont faceFont(const char *family, int pixels, bool bold = false, bool italic = false)
{
    QFont f(QString::fromLatin1(family));
    // Pixel sizes rather than points keep the text in step with the fixed pixel layout below.
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QLabel *makeLabel(QWidget *parent, const char *name, int x, int y, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    // Plain text means a caption such as a program name containing '<' is shown literally and not
    // read as markup.
    l->setTextFormat(Qt::PlainText);
    l->move(x, y);
    // Fits the label to its first caption; a label given setFixedSize afterwards keeps that size
    // instead.
    l->adjustSize();
    return l;
}

void setTextColor(QLabel *label, const QColor &color)
{
    // Starts from the label's own palette so that only the text colour changes.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, kCloseOnlyDialogFlags)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Info"));
    setFont(faceFont("MS Sans Serif", 11));
    setFixedSize(309, 223);
    setSizeGripEnabled(false);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Lowered outer and raised inner bevel: an etched frame.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);
    Panel1->setGeometry(8, 8, 293, 173);

    Label1 = makeLabel(Panel1, "Label1", 5, 10, QStringLiteral("Velkor"));
    Label1->setFont(faceFont("Times New Roman", 27, true, true));
    setTextColor(Label1, Qt::red);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setFixedSize(81, 31);

    Label2 = makeLabel(Panel1, "Label2", 5, 40, QStringLiteral("Software"));
    Label2->setFont(faceFont("MS Sans Serif", 11, true, true));
    setTextColor(Label2, QColor(0, 128, 0));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setFixedSize(81, 13);

    NoticeLabel = makeLabel(Panel1, "NoticeLabel", 90, 18, QStringLiteral("Texte schreiben leicht gemacht."));
    NoticeLabel->setFixedSize(175, 13);

    Label3 = makeLabel(Panel1, "Label3", 90, 35, QStringLiteral("Velkor-Software"));

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(30, 80, 32, 32);
    Image1->setAccessibleName(QStringLiteral("Programmsymbol"));

    Name = makeLabel(Panel1, "Name", 90, 80, QStringLiteral("Keine Produktinformationen"));
    Version = makeLabel(Panel1, "Version", 90, 95, QStringLiteral("Keine Versionsinformationen"));

    Extrainfo = makeLabel(Panel1, "Extrainfo", 90, 115, QString());
    Extrainfo->setWordWrap(true);
    Extrainfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Extrainfo->setFixedSize(196, 46);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(119, 191, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    FormCreate();
}

void TAboutBox::FormCreate()
{
    const QIcon icon = QApplication::windowIcon();
    // The picture decides the image's size; at 32 x 32 it fills its place.
    const QPixmap picture = icon.pixmap(QSize(32, 32), devicePixelRatio());
    Image1->setPixmap(picture);
    // With no window icon the pixmap is null and Image1 keeps its 32 x 32 geometry. At a device
    // pixel ratio of 2, a 64 x 64 pixmap still resizes it to 32 x 32.
    if (!picture.isNull())
        Image1->resize(picture.deviceIndependentSize().toSize());
    SetCaption(Name, applicationTitle());
}

void TAboutBox::OKButtonClick()
{
    accept();
}

void TAboutBox::SetCaption(QLabel *label, const QString &text)
{
    label->setText(text);
    // setFixedSize makes the minimum equal the maximum, so Label1 (81 x 31) and Extrainfo (196 x
    // 46) keep their box. Name, with the default limits, is resized to the new text.
    if (label->minimumSize() != label->maximumSize())
        label->adjustSize();
}

void TAboutBox::CenterOnScreen()
{
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // Without a parent and without a primary screen, the box stays where it is.
    if (!screen)
        return;
    // Centres the box within the usable area. For example, 1920 x 1040 at the origin gives a
    // top-left corner of (805, 408) for the 309 x 223 box.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}
