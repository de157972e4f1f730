#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <functional>

namespace rtf {

/// Which table the number of a control word points into.
enum class TableRef { None, Font, Color };

/// \f, \af, ... name fonts; \cf, \cb, \highlight, \clcbpat, ... colours.
TableRef tableRef(QByteArrayView word);

/// Calls `found` for each control word of `group` that names a font or a
/// colour, with its number. \binN data is passed over.
void forEachTableRef(QByteArrayView group, const std::function<void(TableRef, int)> &found);

/// `group` with the number of every control word that names a font or a
/// colour replaced by `renumber(kind, number)`; every other byte is kept.
QByteArray renumberTableRefs(QByteArrayView group, const std::function<int(TableRef, int)> &renumber);

} // namespace rtf
