#include "app/placement.h"

#include "app/windowframe.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

OuterBounds::Step OuterBounds::next(Phase phase, const QMargins &margins, const QRect &client)
{
    if (m_done)
        return {std::nullopt, true};
    switch (phase) {
    case Phase::Hidden:
        return {};
    case Phase::Maximized:
        // Maximized again after the bounds were set: the window manager
        // remembers them from here on.
        if (m_appliedMargins)
            return {std::nullopt, m_done = true};
        if (!margins.isNull())
            m_maximizedMargins = margins;
        return {};
    case Phase::Normal:
        break;
    }
    if (margins.isNull())
        return {}; // no decoration (yet)
    // Margins equal to the maximized ones may be left over from that state:
    // a decoration that changes with the state is published a moment later.
    const bool settled = !m_maximizedMargins || margins != *m_maximizedMargins;
    const QRect wanted = m_outer.marginsRemoved(margins);
    if (client == wanted)
        return {std::nullopt, m_done = settled};
    if (m_appliedMargins == margins)
        return {}; // asked for already; the window manager has not answered yet
    m_appliedMargins = margins;
    return {wanted, m_done = settled};
}

namespace {

/// Watches the frame and applies what OuterBounds decides.
class OuterBoundsKeeper : public QObject
{
public:
    OuterBoundsKeeper(QWidget *frame, const QRect &outer)
        : QObject(frame), m_frame(frame), m_bounds(outer),
          m_extents(new FrameExtentsWatcher(frame, [this] { check(); }))
    {
        m_extents->setParent(this);
        frame->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_frame) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                check();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void check()
    {
        if (!m_frame || m_finished)
            return;
        OuterBounds::Phase phase = OuterBounds::Phase::Normal;
        if (!m_frame->isVisible() || (m_frame->windowState() & Qt::WindowMinimized))
            phase = OuterBounds::Phase::Hidden;
        else if (m_frame->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            phase = OuterBounds::Phase::Maximized;
        const OuterBounds::Step step = m_bounds.next(phase, CurrentFrameMargins(m_frame), m_frame->geometry());
        if (step.client)
            m_frame->setGeometry(*step.client);
        if (step.done) {
            m_finished = true;
            m_frame->removeEventFilter(this);
            deleteLater();
        }
    }

    QPointer<QWidget> m_frame;
    OuterBounds m_bounds;
    FrameExtentsWatcher *m_extents;
    bool m_finished = false;
};

} // namespace

void KeepOuterBounds(QWidget *frame, const QRect &outer)
{
    new OuterBoundsKeeper(frame, outer);
}
