#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

/// The standard error display: the failure's message followed by ".", in a
/// message box titled with the application title, with an error icon.
void ShowFailure(const QString &message);

/// Runs one event handler; a failure that escapes it is shown in the standard
/// error display and the program goes on. Returns false when it failed.
bool runGuarded(const std::function<void()> &handler);

/// A slot for connect() that runs `method` of `object` through runGuarded.
template <class T, class R>
auto guard(T *object, R (T::*method)())
{
    return [object, method]() { runGuarded([&] { (object->*method)(); }); };
}

/// The application object. Its notify() catches what a handler let through,
/// so that no exception ever crosses the event loop; handlers are guarded
/// themselves, this is only the last line.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};
