#pragma once

#include <functional>

/// The system's default sound. Every beep of the program goes through here,
/// so tests can count them (QApplication::beep() is silent offscreen).
void Beep();

/// How many times Beep() ran since the start or the last reset.
int beepCount();
void resetBeepCount();

/// Replaces the sound (not the counting); an empty hook restores it.
void setBeepHook(std::function<void()> hook);
