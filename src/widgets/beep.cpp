/*
 * Counts each beep before sounding it, so hooked beeps count too; with an empty hook, Qt's own
 * beep plays.
 */
#include "widgets/beep.h"

#include <QApplication>

namespace {
int g_beeps = 0;
std::function<void()> &hook()
{
    static std::function<void()> h;
    return h;
}
}

void Beep()
{
    ++g_beeps;
    if (hook())
        hook()();
    else
        QApplication::beep();
}

int beepCount() { return g_beeps; }
void resetBeepCount() { g_beeps = 0; }
void setBeepHook(std::function<void()> h) { hook() = std::move(h); }
