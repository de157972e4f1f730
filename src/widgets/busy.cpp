/*
 * Each BusyOperation holds a BusyCursor and joins a file-wide count of live operations, and only
 * one made while that count was zero reports progress. Report stays silent until ProgressDelay
 * milliseconds have passed, then sends a percentage to the installed indicator and skips repeats
 * of the last shown value. StatusBarBusyIndicator writes each report into TStatusBar's progress
 * field and repaints at once.
 */
#include "widgets/busy.h"

#include "widgets/designer.h"

#include <QGuiApplication>

#include <algorithm>

namespace {
BusyIndicator *g_indicator = nullptr;
int g_progressDelay = 1000;
int g_operations = 0; ///< operations alive, outermost first
} // namespace

BusyIndicator *busyIndicator() { return g_indicator; }
void setBusyIndicator(BusyIndicator *indicator) { g_indicator = indicator; }

// ---------------------------------------------------------------- BusyCursor

BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------- BusyOperation

BusyOperation::BusyOperation(QString what) : m_what(std::move(what)), m_outermost(g_operations == 0)
{
    // The count rises only after m_outermost was read from it, so an operation is outermost only
    // when it started with none alive.
    ++g_operations;
    m_clock.start();
}

BusyOperation::~BusyOperation()
{
    --g_operations;
    // Only an operation that showed progress clears it, so an inner operation never wipes the
    // outer one's text.
    if (m_shown && g_indicator)
        g_indicator->ClearProgress();
}

int BusyOperation::ProgressDelay() { return g_progressDelay; }
void BusyOperation::SetProgressDelay(int milliseconds) { g_progressDelay = milliseconds; }

void BusyOperation::Report(qint64 done, qint64 total)
{
    // With the default delay, a report at 400 ms does nothing and one at 1200 ms shows; once
    // shown, later reports skip the time check.
    if (!m_outermost || (!m_shown && m_clock.elapsed() < g_progressDelay))
        return;
    // 45 of 200 gives 22 (integer division), done past total stays at 100, and a total of 0 or
    // less gives -1.
    show(total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : -1);
}

void BusyOperation::ShowUnderWay()
{
    if (m_outermost)
        show(-1);
}

void BusyOperation::show(int percent)
{
    // Without an indicator nothing is marked shown, so the destructor clears nothing either.
    if (!g_indicator || (m_shown && percent == m_percent))
        return;
    m_shown = true;
    m_percent = percent;
    g_indicator->ShowProgress(m_what, percent);
}

Progress BusyOperation::progress()
{
    // The callback captures this, so it must not be called after the operation is destroyed.
    return [this](qint64 done, qint64 total) { Report(done, total); };
}

// ---------------------------------------------------------------- the status bar

StatusBarBusyIndicator::StatusBarBusyIndicator(TStatusBar *bar) : m_bar(bar) {}

QString StatusBarBusyIndicator::ProgressText(const QString &what, int percent)
{
    if (percent < 0)
        return what + QStringLiteral(" …");
    return QStringLiteral("%1: %2 %").arg(what).arg(percent);
}

void StatusBarBusyIndicator::ShowProgress(const QString &what, int percent)
{
    if (!m_bar)
        return;
    m_bar->SetProgressText(QLatin1Char(' ') + ProgressText(what, percent));
    // The operation holds the event loop: paint now.
    if (m_bar->isVisible())
        m_bar->repaint();
}

void StatusBarBusyIndicator::ClearProgress()
{
    // Empty progress text makes the bar show its simple text again.
    if (m_bar)
        m_bar->SetProgressText(QString());
}
