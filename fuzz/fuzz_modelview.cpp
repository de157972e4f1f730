// Decodes arbitrary bytes into a sequence of edits of one document through
// the rich text control (typing, deleting, pasting RTF, HTML and text,
// formats, undo and redo, replace-all, saving and opening; the steps of
// tests/modelview_steps.h, each choice taken from the next byte or two) and
// aborts as soon as the model and its view disagree: text, lengths,
// positions, the selection, or the document read back from what it saves.
// The disagreement and the steps that led to it go to stderr.
//
// VELKOR_FUZZ_MIX=input-method,text-files adds the steps of those kinds
// (modelview::Mix): text committed by an input method, and plain-text files
// holding any character. For example:
//   VELKOR_FUZZ_MIX=input-method build-fuzz/fuzz/fuzz_modelview -max_len=4096 \
//       -len_control=0 -detect_leaks=0 -max_total_time=600 NEW_CORPUS_DIR
// Qt's caches make nearly every input look as if it leaked, which libFuzzer
// then runs again under LeakSanitizer: -detect_leaks=0 runs several times
// as many inputs (leaks are still looked for at exit; see lsan.supp).
// Not part of ctest.
#include "modelview_steps.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

/// Steps per input at most, so that one input stays quick.
constexpr int kMaxSteps = 64;

QTemporaryDir *g_dir = nullptr;
modelview::Mix g_mix;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static char *appArgv[] = {(*argc > 0 ? (*argv)[0] : const_cast<char *>("fuzz_modelview")), nullptr};
    // The control is a widget. The application is never destroyed: at exit
    // it would go after Qt's input devices it refers to.
    static QApplication *app = new QApplication(appArgc, appArgv);
    Q_UNUSED(app);
    // Saving syncs each file: on a memory file system where there is one.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/fuzz_modelview-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_modelview-XXXXXX"));
    g_dir = &dir;
    const QByteArray mix = qgetenv("VELKOR_FUZZ_MIX");
    g_mix.inputMethod = mix.contains("input-method");
    g_mix.textFiles = mix.contains("text-files");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    modelview::ByteChoices choices(data, size);
    // Steps until the bytes are used up, at most kMaxSteps.
    const QString error = modelview::runSequence(choices, g_dir->path(), kMaxSteps, 8, g_mix);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "model and view disagree: %s\n", qPrintable(error));
        std::abort();
    }
    return 0;
}
