#pragma once

/// Maps the Windows face names the program's windows are designed with
/// (Tahoma, MS Sans Serif, Times New Roman) to the metric-compatible fonts a Linux desktop
/// has, so that captions fit the designed widths. Call once at start-up.
void installFontSubstitutions();
