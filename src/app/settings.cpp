#include "app/settings.h"
#include "app/placement.h"
#include "app/windowframe.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QSize primaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

/// Places the frame so that its outer rectangle is `outer`: a top-level
/// move() places the outer corner on every platform; the size applies to the
/// client area and so has to leave out the margins known now.
void setOuterGeometry(QWidget *frame, const QRect &outer)
{
    const QMargins m = CurrentFrameMargins(frame);
    frame->move(outer.topLeft());
    frame->resize(outer.width() - m.left() - m.right(), outer.height() - m.top() - m.bottom());
}

} // namespace

void RestoreFramePlacement(QWidget *frame)
{
    const int left = ReadIntegerSetting(QStringLiteral("StartX"), 100);
    const int top = ReadIntegerSetting(QStringLiteral("StartY"), 100);
    const int height = ReadIntegerSetting(QStringLiteral("EndY"), primaryScreenSize().height() - 200);
    const int width = ReadIntegerSetting(QStringLiteral("EndX"), primaryScreenSize().width() - 200);
    const QRect outer(left, top, width, height);

    // The normal bounds first, so that leaving the maximized state brings them back.
    if (frame->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        frame->setWindowState(frame->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    setOuterGeometry(frame, outer);
    if (!frame->isVisible() && CurrentFrameMargins(frame).isNull())
        KeepOuterBounds(frame, outer);

    if (ReadIntegerSetting(QStringLiteral("WinState"), 0) == 1)
        frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
}

void SaveFramePlacement(QWidget *frame)
{
    if (frame->isMaximized()) {
        WriteIntegerSetting(QStringLiteral("WinState"), 1);
        return;
    }
    // The window manager's decoration as it publishes it now, not as Qt
    // last cached it.
    const QRect client = frame->isMinimized() ? frame->normalGeometry() : frame->geometry();
    const QRect outer = client.marginsAdded(CurrentFrameMargins(frame));
    WriteIntegerSetting(QStringLiteral("WinState"), 0);
    WriteIntegerSetting(QStringLiteral("StartX"), outer.left());
    WriteIntegerSetting(QStringLiteral("StartY"), outer.top());
    WriteIntegerSetting(QStringLiteral("EndY"), outer.height());
    WriteIntegerSetting(QStringLiteral("EndX"), outer.width());
}
