#pragma once

#include <QMargins>
#include <QRect>

#include <optional>

class QWidget;

/// Brings a top-level window's outer rectangle (decoration included) to the
/// stored bounds. A window's size can only be set for its client area, and
/// the window manager's decoration is known only once the window is shown,
/// and for the normal state only once the window is in it: a window that
/// starts maximized learns its normal decoration when it is first restored,
/// sometimes a moment after the state change itself. This class decides,
/// from what the window system reports, when to set the client area; it
/// holds no widget, so it can be driven with made-up reports.
class OuterBounds
{
public:
    enum class Phase { Hidden, Normal, Maximized };
    struct Step
    {
        std::optional<QRect> client; // the client area to set now, if any
        bool done = false;           // nothing more to watch for
    };

    explicit OuterBounds(const QRect &outer) : m_outer(outer) {}

    /// The next step, given the window's phase, the decoration's margins as
    /// the window manager publishes them now, and the current client area.
    Step next(Phase phase, const QMargins &margins, const QRect &client);

    QRect outer() const { return m_outer; }

private:
    QRect m_outer;
    std::optional<QMargins> m_maximizedMargins; // last seen while maximized
    std::optional<QMargins> m_appliedMargins;   // used for the last client area set
    bool m_done = false;
};

/// Keeps `frame`'s outer rectangle at `outer` until the window manager's
/// decoration for the normal state is known and accounted for.
void KeepOuterBounds(QWidget *frame, const QRect &outer);
