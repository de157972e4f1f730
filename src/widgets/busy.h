#pragma once

#include "model/progress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class TStatusBar;

/// Where long operations show how far they have got: the frame installs one
/// that writes to its status bar; tests install their own.
class BusyIndicator
{
public:
    virtual ~BusyIndicator() = default;
    /// `what` has got to `percent` (0 to 100), or is under way when
    /// `percent` is negative. The text must be seen at once: the operation
    /// holds the event loop.
    virtual void ShowProgress(const QString &what, int percent) = 0;
    /// The operation has ended.
    virtual void ClearProgress() = 0;
};

/// The indicator in force, or none.
BusyIndicator *busyIndicator();
/// Installs `indicator` (not owned); nullptr for none.
void setBusyIndicator(BusyIndicator *indicator);

/// The busy cursor over the whole program while it lives, given back on
/// every way out of its scope, exceptions included. Nests.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

/// An operation that may take more than a moment (loading, saving, printing,
/// replace-all, formatting much text): the busy cursor while it lives, and,
/// once it has run for about a second, its progress in the installed
/// indicator, cleared when it ends however it ends. Only the outermost of
/// nested operations shows progress. Hand progress() to model code, which
/// knows nothing of widgets.
class BusyOperation
{
public:
    /// `what` names the operation for the user ("Alle ersetzen").
    explicit BusyOperation(QString what);
    ~BusyOperation();
    BusyOperation(const BusyOperation &) = delete;
    BusyOperation &operator=(const BusyOperation &) = delete;

    /// `done` of `total`; a total of 0 or less: under way, amount unknown.
    void Report(qint64 done, qint64 total);
    /// Shows the operation as under way now, without waiting (for a long
    /// step that cannot report its progress).
    void ShowUnderWay();
    /// A progress callback that reports to this operation.
    Progress progress();

    /// How long an operation runs before its progress shows (1000 ms);
    /// tests set 0.
    static int ProgressDelay();
    static void SetProgressDelay(int milliseconds);

private:
    void show(int percent);

    BusyCursor m_cursor;
    QString m_what;
    QElapsedTimer m_clock;
    bool m_outermost;
    bool m_shown = false;
    int m_percent = -2; ///< last shown; -1 under way, -2 nothing shown
};

/// The frame's indicator: the progress in the status bar's text field, in
/// place of the hint while the operation runs.
class StatusBarBusyIndicator : public BusyIndicator
{
public:
    explicit StatusBarBusyIndicator(TStatusBar *bar);
    void ShowProgress(const QString &what, int percent) override;
    void ClearProgress() override;

    /// The text shown for `what` at `percent` ("Alle ersetzen: 45 %",
    /// "Drucken …").
    static QString ProgressText(const QString &what, int percent);

private:
    QPointer<TStatusBar> m_bar;
};
