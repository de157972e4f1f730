#pragma once
// Shared set-up of the frame and document window tests: a frame built and
// shown offscreen, scripted dialogs, counted beeps, a fresh settings file.

#include "app/Unit1.h"
#include "app/settings.h"
#include "document/Unit2.h"
#include "format/formatbar.h"
#include "format/formatcontrols.h"
#include "panels/clipboardhistory.h"
#include "panels/specialchars.h"
#include "widgets/designer.h"
#include "system/apptitle.h"
#include "widgets/beep.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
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
    // Nor their recovery copies.
    if (qEnvironmentVariableIsEmpty("VELKOR_RECOVERY_DIR")) {
        static QTemporaryDir copies;
        qputenv("VELKOR_RECOVERY_DIR", copies.path().toLocal8Bit());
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

/// A control of the frame's parts, found by its object name as a test or a
/// screen reader finds it; the frame exports none of them.
template<class T = QWidget> T *partOf(const QObject *frame, const char *name)
{
    T *found = frame->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("the frame has no %s", name);
    return found;
}
template<class T> T *partOf(const std::unique_ptr<TForm1> &frame, const char *name) { return partOf<T>(frame.get(), name); }

#define VELKOR_PART(Type, Name) \
    inline Type *Name(const QObject *frame) { return partOf<Type>(frame, #Name); } \
    inline Type *Name(const std::unique_ptr<TForm1> &frame) { return partOf<Type>(frame, #Name); }
VELKOR_PART(QFrame, Panel5)          // special characters
VELKOR_PART(QComboBox, ComboBox1)    // its category
VELKOR_PART(QListWidget, ListBox1)   // its characters
VELKOR_PART(QFrame, Panel6)          // clipboard history
VELKOR_PART(QFrame, Panel7)          // its buttons
VELKOR_PART(QToolButton, RxSpeedButton17)
VELKOR_PART(QToolButton, RxSpeedButton18)
VELKOR_PART(QListWidget, TextListBox1)
VELKOR_PART(QLineEdit, Edit1)
VELKOR_PART(QFrame, Panel8)          // format bar
VELKOR_PART(TFontComboBox, FontComboBox1)
VELKOR_PART(QComboBox, ComboBox2)
VELKOR_PART(TUpDown, UpDown1)
VELKOR_PART(TColorComboBox, ColorComboBox1)
VELKOR_PART(QToolButton, RxSpeedButton9)
VELKOR_PART(QToolButton, RxSpeedButton10)
VELKOR_PART(QToolButton, RxSpeedButton11)
VELKOR_PART(QToolButton, RxSpeedButton12)
VELKOR_PART(QToolButton, RxSpeedButton13)
VELKOR_PART(QToolButton, RxSpeedButton14)
VELKOR_PART(QToolButton, RxSpeedButton15)
VELKOR_PART(QToolButton, RxSpeedButton16)
VELKOR_PART(QButtonGroup, AlignmentGroup)
#undef VELKOR_PART

/// The frame's parts themselves.
inline SpecialChars *specialCharsOf(const std::unique_ptr<TForm1> &frame) { return frame->findChild<SpecialChars *>(); }
inline ClipboardHistory *clipboardHistoryOf(const std::unique_ptr<TForm1> &frame)
{
    return frame->findChild<ClipboardHistory *>();
}
inline TFormatBar *formatBarOf(const QObject *frame) { return frame->findChild<TFormatBar *>(); }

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
