/*
 * Checks a link's target against a short list of schemes and hands an accepted one either to a
 * replaceable hook or to QDesktopServices. isOpenable and open both parse through parsed(), so the
 * check and the opening see the same trimmed, tolerantly parsed URL; setOpenHook replaces only the
 * final hand-off.
 */
#include "widgets/linkopener.h"

#include "system/apptitle.h"
#include "widgets/dialogs.h"

#include <QDesktopServices>
#include <QUrl>

namespace linkopener {
namespace {

std::function<bool(const QUrl &)> &hook()
{
    // A function-local static, made on first use and shared by open and setOpenHook; empty until a
    // hook is set.
    static std::function<bool(const QUrl &)> h;
    return h;
}

QUrl parsed(const QString &target)
{
    return QUrl(target.trimmed(), QUrl::TolerantMode);
}

} // namespace

bool isOpenable(const QString &target)
{
    const QUrl url = parsed(target);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    // A web scheme also needs a host, so an http URL without a host is refused, as is mailto with
    // an empty path.
    const bool web = scheme == u"http" || scheme == u"https" || scheme == u"ftp";
    return web && !url.host().isEmpty();
}

bool open(QWidget *owner, const QString &target)
{
    if (!isOpenable(target)) {
        dialogs().messageBox(owner,
                             QStringLiteral("Die Verknüpfung „%1“ wird nicht geöffnet: nur Adressen im Web und "
                                            "E-Mail-Adressen lassen sich öffnen.")
                                 .arg(target),
                             applicationTitle(), MsgIcon::Information, MsgButtons::Ok);
        return false;
    }
    const QUrl url = parsed(target);
    if (hook())
        return hook()(url);
    return QDesktopServices::openUrl(url);
}

void setOpenHook(std::function<bool(const QUrl &)> h)
{
    hook() = std::move(h);
}

} // namespace linkopener
