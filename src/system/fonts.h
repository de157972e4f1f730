#pragma once

#include <QStringList>

/// Maps the Windows face names the program's windows are designed with
/// (Tahoma, MS Sans Serif, Times New Roman) to the metric-compatible fonts a Linux desktop
/// has, so that captions fit the designed widths. Call once at start-up.
void installFontSubstitutions();

/// Face names that documents written on other systems use and that
/// fontconfig draws with a metric-compatible font of this system ("Arial"
/// with Liberation Sans or Arimo, "Times New Roman" with Liberation Serif,
/// "Courier New" with Liberation Mono, ...): every such name one of whose
/// stand-ins is among `installed` while the name itself is not.
QStringList metricCompatibleNames(const QStringList &installed);

/// The font families of the screen for the font box: the installed
/// families and the metric-compatible names above, each once, sorted by
/// name without regard to case.
QStringList screenFontFamilies();

/// The installed families by name, without Qt's "[foundry]" suffixes.
QStringList installedFontFamilies();

/// Builds that list from a given set of installed families.
QStringList fontBoxFamilies(const QStringList &installed);

/// Fonts installed or removed while the program runs: Qt hears nothing of
/// them. This asks fontconfig whether its configuration or its font folders
/// changed since it last read them; if so, fontconfig reads them anew and
/// Qt's font database follows, which reports
/// QGuiApplication::fontDatabaseChanged (once or more). True when they
/// changed. Cheap when nothing did: a look at the folders' times.
bool refreshFontsIfChanged();
