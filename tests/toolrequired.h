#pragma once
// A test that needs a tool or a font the machine lacks skips on a
// developer's machine; under CI, where the set-up installs everything, the
// same lack is a failure, so that a check never passes without running.

#include <QtGlobal>
#include <QtTest>

inline bool runningUnderCi()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return !ci.isEmpty() && ci != "0" && ci != "false" && ci != "no";
}

/// Skips the test with `message`, or fails it under CI.
#define VELKOR_REQUIRE_TOOL(message)                                                           \
    do {                                                                                       \
        if (runningUnderCi())                                                                  \
            QFAIL(QByteArray(QByteArrayLiteral("missing under CI: ") + (message)).constData()); \
        QSKIP(message);                                                                        \
    } while (false)
