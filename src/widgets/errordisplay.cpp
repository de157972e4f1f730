/*
 * Shows a failure in the standard error box and runs handlers so that any exception ends in that
 * box instead of leaving the handler. GuardedApplication applies this to every event delivery.
 */
#include "widgets/errordisplay.h"

#include "system/apptitle.h"
#include "widgets/dialogs.h"
#include "system/errors.h"

void ShowFailure(const QString &message)
{
    dialogs().messageBox(QApplication::activeWindow(), message + QLatin1Char('.'),
                         applicationTitle(), MsgIcon::Error, MsgButtons::Ok);
}

// Failure is caught first so its own message is shown. std::exception texts are decoded as local
// 8-bit.
bool runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const Failure &f) {
        ShowFailure(f.message());
    } catch (const std::exception &e) {
        ShowFailure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowFailure(QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // Stays false when the delivery throws, so a failed event counts as unhandled.
    bool result = false;
    runGuarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}
