/*
 * Measures the room the window manager's decoration takes around a top-level widget, and watches
 * for changes to it. On X11 builds with a visible window, CurrentFrameMargins reads the
 * _NET_FRAME_EXTENTS property straight from the server. Otherwise it works the margins out from
 * Qt's frame and client rectangles. FrameExtentsWatcher installs an application-wide native event
 * filter that spots property changes of that atom on its window and queues the callback. The atom
 * is interned once and shared by the reader and the filter.
 */
#include "app/windowframe.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#ifdef VELKOR_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

// Each side is the gap between the frame rectangle and the client rectangle: a frame at x 100 with
// the client at x 104 gives left 4. Both right() values carry the same minus one, so it cancels
// out.
QMargins marginsQtReports(const QWidget *window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

#ifdef VELKOR_HAVE_XCB
// Null when there is no application or it does not run on X11, which sends every caller to its
// fallback.
xcb_connection_t *x11Connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Interns the atom on first use and keeps it in a static. A failed lookup leaves it at none, so
// the next call tries again. The cache holds one value for the whole process, whatever connection
// is passed later.
xcb_atom_t frameExtentsAtom(xcb_connection_t *c)
{
    static const char name[] = "_NET_FRAME_EXTENTS";
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom == XCB_ATOM_NONE) {
        xcb_intern_atom_reply_t *reply
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        if (reply)
            atom = reply->atom;
        std::free(reply);
    }
    return atom;
}

/// The window manager's _NET_FRAME_EXTENTS of `window`, or false when it
/// publishes none.
bool readFrameExtents(const QWidget *window, QMargins *out)
{
    xcb_connection_t *c = x11Connection();
    // A widget without a native window is skipped here, because calling winId() on it would create
    // one.
    if (!c || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    const xcb_atom_t atom = frameExtentsAtom(c);
    if (atom == XCB_ATOM_NONE)
        return false;
    const auto id = xcb_window_t(window->winId());
    xcb_get_property_reply_t *reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, id, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    bool ok = false;
    // Only exactly four 32-bit values (16 bytes) are accepted. A missing property, another type or
    // a shorter list leaves `out` untouched and returns false.
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32
        && xcb_get_property_value_length(reply) == 16) {
        const auto *v = static_cast<const quint32 *>(xcb_get_property_value(reply));
        *out = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left, right, top, bottom
        ok = true;
    }
    // XCB allocates the reply with malloc; it is freed here on every path, null included.
    std::free(reply);
    return ok;
}
#endif

} // namespace

QMargins CurrentFrameMargins(const QWidget *window)
{
#ifdef VELKOR_HAVE_XCB
    QMargins m;
    // A hidden window falls through to Qt's numbers, and so does any read that fails.
    if (window->isVisible() && readFrameExtents(window, &m))
        return m;
#endif
    return marginsQtReports(window);
}

// Sees every native event of the application. It holds the window weakly, so once the window is
// deleted it passes everything on.
class FrameExtentsWatcher::Filter : public QAbstractNativeEventFilter
{
public:
    Filter(QWidget *window, FrameExtentsWatcher *owner, std::function<void()> changed)
        : m_window(window), m_owner(owner), m_changed(std::move(changed))
    {
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
#ifdef VELKOR_HAVE_XCB
        if (type != "xcb_generic_event_t" || !m_window)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events sent by another client; masking it off lets a synthetic notice
        // count as well.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = static_cast<const xcb_property_notify_event_t *>(message);
        xcb_connection_t *c = x11Connection();
        // Only a property change of this exact window and of the frame-extents atom qualifies.
        if (!c || !m_window->testAttribute(Qt::WA_WState_Created)
            || notify->window != xcb_window_t(m_window->winId()) || notify->atom != frameExtentsAtom(c))
            return false;
        // Let Qt finish with the event first; the owner may be gone by then.
        QMetaObject::invokeMethod(m_owner, [changed = m_changed] { changed(); }, Qt::QueuedConnection);
#else
        Q_UNUSED(type);
        Q_UNUSED(message);
#endif
        // Always false, so the event still goes on to Qt.
        return false;
    }

private:
    QPointer<QWidget> m_window;
    // m_owner is only the context object of the queued call; Qt drops that call if the object is
    // destroyed before it runs.
    FrameExtentsWatcher *m_owner;
    std::function<void()> m_changed;
};

// Parented to the window, so the watcher and its filter go away with it.
FrameExtentsWatcher::FrameExtentsWatcher(QWidget *window, std::function<void()> changed)
    : QObject(window), m_filter(new Filter(window, this, std::move(changed)))
{
    QCoreApplication::instance()->installNativeEventFilter(m_filter);
}

FrameExtentsWatcher::~FrameExtentsWatcher()
{
    // At shutdown the application may already be gone, leaving no filter list to leave. The filter
    // is deleted only after it is removed, so the application never calls a dead object.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_filter);
    delete m_filter;
}
