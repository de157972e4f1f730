#include "app/settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

QSize primaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

/// The room the window system's frame takes around the frame's client area;
/// zero while the window has no frame yet (not shown, or no window manager).
QMargins frameMargins(const QWidget *frame)
{
    const QRect outer = frame->frameGeometry();
    const QRect inner = frame->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

/// Places the frame so that its outer rectangle is `outer`: a top-level
/// move() places the outer corner on every platform; the size applies to the
/// client area and so has to leave out the margins known now.
void setOuterGeometry(QWidget *frame, const QRect &outer)
{
    const QMargins m = frameMargins(frame);
    frame->move(outer.topLeft());
    frame->resize(outer.width() - m.left() - m.right(), outer.height() - m.top() - m.bottom());
}

/// The stored bounds are the outer rectangle, but the size of a window that
/// has not been shown can only be set for its client area: the window
/// manager's frame is not known yet. This filter waits until the frame
/// reports margins in the normal state and then makes the outer rectangle
/// the stored one, so the frame does not grow by its title bar at every start.
class OuterSizeFixer : public QObject
{
public:
    OuterSizeFixer(QWidget *frame, const QRect &outer) : QObject(frame), m_frame(frame), m_outer(outer) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_frame && !m_done) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                fixWhenFramed();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fixWhenFramed()
    {
        // A maximized or minimized frame keeps waiting: the correction
        // applies to the normal bounds, once it is back in the normal state.
        if (!m_frame || !m_frame->isVisible()
            || (m_frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
            return;
        const QMargins m = frameMargins(m_frame);
        if (m.isNull())
            return;
        m_done = true;
        m_frame->removeEventFilter(this);
        deleteLater();
        setOuterGeometry(m_frame, m_outer);
    }

    QPointer<QWidget> m_frame;
    QRect m_outer;
    bool m_done = false;
};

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
    if (!frame->isVisible() && frameMargins(frame).isNull())
        frame->installEventFilter(new OuterSizeFixer(frame, outer));

    if (ReadIntegerSetting(QStringLiteral("WinState"), 0) == 1)
        frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
}

void SaveFramePlacement(QWidget *frame)
{
    if (frame->isMaximized()) {
        WriteIntegerSetting(QStringLiteral("WinState"), 1);
        return;
    }
    QRect outer = frame->frameGeometry();
    if (frame->isMinimized())
        outer = frame->normalGeometry().marginsAdded(frameMargins(frame));
    WriteIntegerSetting(QStringLiteral("WinState"), 0);
    WriteIntegerSetting(QStringLiteral("StartX"), outer.left());
    WriteIntegerSetting(QStringLiteral("StartY"), outer.top());
    WriteIntegerSetting(QStringLiteral("EndY"), outer.height());
    WriteIntegerSetting(QStringLiteral("EndX"), outer.width());
}
