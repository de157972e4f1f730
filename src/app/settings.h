#pragma once

#include "system/settings.h"

class QWidget;

/// The frame's position, size and maximized state from the store, and back.
void RestoreFramePlacement(QWidget *frame);
void SaveFramePlacement(QWidget *frame);
