#pragma once

#include <QIcon>

/// The program's own icon in every size it is drawn in, from the program's
/// resources, so windows carry it without an installed icon theme.
QIcon applicationIcon();
