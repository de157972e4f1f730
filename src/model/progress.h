#pragma once

#include <QtGlobal>
#include <functional>

/// How long work tells how far it has got: `done` of `total`, in whatever
/// the work counts (bytes, characters, matches). Called now and then while
/// the work runs; empty when nobody listens. What is shown of it, and when,
/// is the listener's business.
using Progress = std::function<void(qint64 done, qint64 total)>;

/// Calls `progress` if there is one.
inline void report(const Progress &progress, qint64 done, qint64 total)
{
    if (progress)
        progress(done, total);
}
