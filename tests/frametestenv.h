#pragma once
// Shared set-up of the frame and document window tests: a frame built and
// shown offscreen, scripted dialogs, counted beeps, a fresh settings file.

#include "app/Unit1.h"
#include "app/settings.h"
#include "document/Unit2.h"
#include "platform/apptitle.h"
#include "platform/beep.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>
#include <memory>

inline QString settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Velkor-Software/") + applicationTitle() + QStringLiteral(".ini");
}

inline void commonInitTestCase()
{
    // Never touch the real settings of whoever runs the tests by hand.
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }
    setApplicationTitle(QStringLiteral("Velkor-Edit 2.0"));
    QApplication::setQuitOnLastWindowClosed(false);
    setBeepHook([] {});
}

/// One frame, shown and active, with the scripted dialogs installed.
struct FrameEnv
{
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> frame;

    explicit FrameEnv(const QStringList &arguments = {}, bool create = true)
    {
        setDialogs(&dialogs);
        resetBeepCount();
        frame = std::make_unique<TForm1>();
        frame->SetCommandLineArguments(arguments);
        if (create)
            frame->FormCreate();
        frame->show();
        QTest::qWaitForWindowActive(frame.get());
    }
    ~FrameEnv()
    {
        frame.reset();
        setDialogs(nullptr);
    }
    TForm2 *newDocument() { return frame->CreateDocumentWindow(); }
    QStringList menuBarCaptions() const
    {
        QStringList out;
        for (QAction *a : frame->menuBar()->actions())
            if (a->menu())
                out << a->text();
        return out;
    }
};

/// Lets deferred deletions (closed windows) happen.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void clearSettings()
{
    QFile::remove(settingsFilePath());
}
