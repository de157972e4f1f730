#pragma once

#include <QMargins>
#include <QObject>

#include <functional>

class QWidget;

/// The room the window manager's decoration takes around a top-level window,
/// as the window manager publishes it at this moment. On X11 this is read
/// afresh from the window (Qt keeps the value it read at the last geometry
/// change, which can be out of date right after leaving the maximized state);
/// elsewhere it is what Qt reports. Zero while the window has no frame.
QMargins CurrentFrameMargins(const QWidget *window);

/// Calls `changed` (from the event loop, never inside the native event) each
/// time the window manager publishes new frame extents for `window`. Does
/// nothing where the window system gives no such notice.
class FrameExtentsWatcher : public QObject
{
public:
    FrameExtentsWatcher(QWidget *window, std::function<void()> changed);
    ~FrameExtentsWatcher() override;

private:
    class Filter;
    Filter *m_filter = nullptr;
};
