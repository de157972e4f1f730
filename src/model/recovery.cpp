/*
 * Keeps copies of open documents on disk so that their text can be found again after their program
 * has ended. Store owns one folder per running program under the root, guarded by a lock file. It
 * writes each copy as an RTF text plus a ".info" record on a single worker thread and reports the
 * first failure and the recovery after it. DocumentCopy follows one model: changed() feeds a
 * Schedule that says when a copy is due, and due() then writes the RTF in timed pieces between
 * turns of the event loop, or all at once after a piece run was cut short by edits and the
 * schedule is overdue. leftovers() takes over the folders of programs that are no longer running
 * and lists their copies through copiesIn() and Record::parse().
 */
#include "model/recovery.h"

#include "model/rtf/rtfwriter.h"
#include "model/textdocument.h"
#include "system/apptitle.h"
#include "system/atomicfile.h"
#include "system/errors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QStringDecoder>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

namespace recovery {

namespace {

// The first line of every record; parse() rejects bytes that start with anything else.
const QByteArray kMagic = QByteArrayLiteral("VelkorRecovery=1");
const QString kLockSuffix = QStringLiteral(".lock");

// The names written on the Encoding line; encodingOf() reads them back, so a name changed here
// makes older records unreadable.
QByteArray encodingName(TextEncoding e)
{
    switch (e) {
    case TextEncoding::Windows1252: return QByteArrayLiteral("windows-1252");
    case TextEncoding::Utf8: return QByteArrayLiteral("utf-8");
    case TextEncoding::Utf8Bom: return QByteArrayLiteral("utf-8-bom");
    }
    return {};
}

// Tries each of the three encodings in turn; an unknown name gives nullopt, which parse() reports
// as an unknown encoding.
std::optional<TextEncoding> encodingOf(const QString &name)
{
    for (TextEncoding e : {TextEncoding::Windows1252, TextEncoding::Utf8, TextEncoding::Utf8Bom})
        if (name == QLatin1String(encodingName(e)))
            return e;
    return std::nullopt;
}

/// A value with line breaks or backslashes kept on one line.
QString escaped(QString value)
{
    // The backslash must be doubled first: done after the '\n' step, it would also double the
    // backslash just written for the line break. Example: a value with a newline between "a" and
    // "b" becomes a, backslash, n, b.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return value;
}

// Reverses escaped(). A backslash at the very end, or one followed by anything but a backslash, n
// or r, makes the whole value invalid.
std::optional<QString> unescaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\')) {
            out += value[i];
            continue;
        }
        if (++i >= value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case u'\\': out += QLatin1Char('\\'); break;
        case u'n': out += QLatin1Char('\n'); break;
        case u'r': out += QLatin1Char('\r'); break;
        default: return std::nullopt;
        }
    }
    return out;
}

// Fills `why` only when the caller asked for a reason.
bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

} // namespace

// The environment override wins outright; XDG_STATE_HOME is used only when it is set and absolute,
// otherwise the folder falls back to .local/state under the home folder.
QString rootFolder()
{
    const QString given = qEnvironmentVariable("VELKOR_RECOVERY_DIR");
    if (!given.isEmpty())
        return given;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Velkor-Software/") + applicationTitle() + QStringLiteral("/Wiederherstellung");
}

// ---------------------------------------------------------------- record

QByteArray Record::toBytes() const
{
    // One name=value line each for the five fields, values escaped so that a path or caption with
    // line breaks stays on its line; the time is written in UTC with milliseconds so parse() can
    // read it back exactly.
    QString out;
    const auto line = [&out](const char *name, const QString &value) {
        out += QLatin1String(name) + QLatin1Char('=') + escaped(value) + QLatin1Char('\n');
    };
    out += QString::fromLatin1(kMagic) + QLatin1Char('\n');
    line("Path", path);
    line("Kind", plainText ? QStringLiteral("text") : QStringLiteral("rtf"));
    line("Encoding", QString::fromLatin1(encodingName(encoding)));
    line("Caption", caption);
    line("Time", time.toUTC().toString(Qt::ISODateWithMs));
    return out.toUtf8();
}

std::optional<Record> Record::parse(const QByteArray &bytes, QString *why)
{
    // Stateless decoding makes a multi-byte sequence cut off at the end an error too, so a
    // truncated record is rejected.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        fail(why, QStringLiteral("kein UTF-8"));
        return std::nullopt;
    }
    // A record ending in '\n' leaves an empty last line; empty lines are skipped below.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.takeFirst() != QLatin1String(kMagic)) {
        fail(why, QStringLiteral("unbekannte Kennung"));
        return std::nullopt;
    }
    QHash<QString, QString> values;
    for (const QString &l : std::as_const(lines)) {
        if (l.isEmpty())
            continue;
        // -1 means no '=' and 0 means an empty name; both are rejected. Only the first '=' splits,
        // so values may contain '='.
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            fail(why, QStringLiteral("Zeile ohne Wert"));
            return std::nullopt;
        }
        const std::optional<QString> value = unescaped(l.mid(eq + 1));
        if (!value) {
            fail(why, QStringLiteral("ungültiger Wert"));
            return std::nullopt;
        }
        // A name given twice keeps its last value.
        values.insert(l.left(eq), *value);
    }
    // All five names are required; an empty Path is accepted (unsaved document), an empty Caption
    // is not.
    for (const char *name : {"Path", "Kind", "Encoding", "Caption", "Time"})
        if (!values.contains(QLatin1String(name))) {
            fail(why, QStringLiteral("%1 fehlt").arg(QLatin1String(name)));
            return std::nullopt;
        }
    Record r;
    r.path = values.value(QStringLiteral("Path"));
    const QString kind = values.value(QStringLiteral("Kind"));
    if (kind != QLatin1String("rtf") && kind != QLatin1String("text")) {
        fail(why, QStringLiteral("unbekannte Dateiart"));
        return std::nullopt;
    }
    r.plainText = kind == QLatin1String("text");
    const std::optional<TextEncoding> e = encodingOf(values.value(QStringLiteral("Encoding")));
    if (!e) {
        fail(why, QStringLiteral("unbekannte Kodierung"));
        return std::nullopt;
    }
    r.encoding = *e;
    r.caption = values.value(QStringLiteral("Caption"));
    if (r.caption.isEmpty()) {
        fail(why, QStringLiteral("Titel fehlt"));
        return std::nullopt;
    }
    r.time = QDateTime::fromString(values.value(QStringLiteral("Time")), Qt::ISODateWithMs);
    if (!r.time.isValid()) {
        fail(why, QStringLiteral("ungültige Zeit"));
        return std::nullopt;
    }
    // Stored in UTC whatever offset the text carried.
    r.time = r.time.toUTC();
    return r;
}

// Ids are file names without their last extension, listed once each, so a lone .rtf or a lone
// .info still yields a Copy, marked with a problem.
QList<Copy> copiesIn(const QString &folder)
{
    QList<Copy> out;
    const QDir dir(folder);
    QStringList ids;
    for (const QString &name : dir.entryList({QStringLiteral("*.info"), QStringLiteral("*.rtf")}, QDir::Files, QDir::Name)) {
        const QString id = name.left(name.lastIndexOf(QLatin1Char('.')));
        if (!ids.contains(id))
            ids << id;
    }
    for (const QString &id : std::as_const(ids)) {
        Copy c;
        c.folder = folder;
        c.id = id;
        QFile info(c.infoPath());
        QFile rtf(c.rtfPath());
        if (!info.exists()) {
            c.problem = QStringLiteral("Angaben fehlen");
        } else if (!info.open(QIODevice::ReadOnly)) {
            c.problem = QStringLiteral("Angaben nicht lesbar");
        } else if (!rtf.open(QIODevice::ReadOnly)) {
            c.problem = QStringLiteral("Text fehlt");
        } else if (!rtf.read(5).startsWith("{\\rtf")) {
            c.problem = QStringLiteral("Text ist kein RTF");
        } else {
            QString why;
            c.record = Record::parse(info.readAll(), &why);
            // Stays empty when parsing succeeds, since parse() writes `why` only on failure.
            c.problem = why;
        }
        out << c;
    }
    return out;
}

// ---------------------------------------------------------------- schedule

void Schedule::changed(qint64 now)
{
    // The first change of a burst is kept until clear(); the last is updated on every call.
    if (!m_first)
        m_first = now;
    m_last = now;
}

std::optional<qint64> Schedule::due() const
{
    if (!m_first)
        return std::nullopt;
    // The earlier of "idle after the last change" and "at most max after the first". Example: idle
    // 2000, max 10000, first change at 0 and one each second up to 9000: 9000 + 2000 = 11000
    // against 0 + 10000 = 10000, so due at 10000.
    return std::min(m_last + m_idleMs, *m_first + m_maxMs);
}

// ---------------------------------------------------------------- store

Store::Store(const QString &root, QObject *parent)
    : QObject(parent), m_root(root.isEmpty() ? rootFolder() : root), m_pool(std::make_unique<QThreadPool>())
{
    // One writer: the writes and removals of a copy happen in the order asked.
    m_pool->setMaxThreadCount(1);
    // The single worker thread is kept alive between writes instead of expiring.
    m_pool->setExpiryTimeout(-1);
}

Store::~Store()
{
    // Queued writes and removals finish before the locks are released; a folder is removed only
    // when nothing at all, hidden files included, is left in it.
    m_pool->waitForDone();
    releaseLeftovers();
    if (started()) {
        QDir own(m_folder);
        if (own.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            own.rmdir(m_folder);
        // A folder with copies left keeps its lock file; without a live
        // owner the lock is stale and the next start takes it over.
        m_lock->unlock();
    }
}

bool Store::start()
{
    if (started())
        return true;
    if (!QDir().mkpath(m_root)) {
        reportFailure(QStringLiteral("Der Ordner %1 für Wiederherstellungskopien kann nicht angelegt werden").arg(m_root));
        return false;
    }
    // The lock comes first, the folder after it: another program never sees
    // a folder of a running one without its lock.
    const QString base = QStringLiteral("%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentMSecsSinceEpoch(), 0, 36);
    // Tries base, base-1, base-2 and so on, up to 100 names; a name whose folder or lock already
    // exists is skipped, while a failed lock or mkpath ends the search.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = attempt == 0 ? base : base + QStringLiteral("-%1").arg(attempt);
        const QString folder = m_root + QLatin1Char('/') + name;
        if (QFileInfo::exists(folder) || QFileInfo::exists(folder + kLockSuffix))
            continue;
        auto lock = std::make_unique<QLockFile>(folder + kLockSuffix);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            break;
        if (!QDir().mkpath(folder))
            break;
        m_lock = std::move(lock);
        m_folder = folder;
        return true;
    }
    reportFailure(QStringLiteral("Der Ordner %1 für Wiederherstellungskopien kann nicht angelegt werden").arg(m_root));
    return false;
}

// Ids are unique within this store's folder only; the counter never goes back.
QString Store::newId()
{
    return QStringLiteral("dokument-%1").arg(m_nextId++);
}

void Store::write(const QString &id, const Record &record, const QByteArray &rtf)
{
    if (!started())
        return;
    const QString base = m_folder + QLatin1Char('/') + id;
    const QByteArray info = record.toBytes();
    // The write runs on the single pool thread, text before record, so a record never exists
    // without its text; the outcome is handed back to this object's thread by a queued call.
    m_pool->start([this, base, info, rtf] {
        QString error;
        try {
            writeFileAtomically(base + QStringLiteral(".rtf"), rtf);
            writeFileAtomically(base + QStringLiteral(".info"), info);
        } catch (const Failure &f) {
            error = f.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, error] { error.isEmpty() ? reportSuccess() : reportFailure(error); }, Qt::QueuedConnection);
    });
}

void Store::remove(const QString &id)
{
    if (!started())
        return;
    const QString base = m_folder + QLatin1Char('/') + id;
    // Captures only the path, so the removal does not touch this object.
    m_pool->start([base] {
        // The record goes first: a text without record is listed as damaged,
        // never offered as a document.
        QFile::remove(base + QStringLiteral(".info"));
        QFile::remove(base + QStringLiteral(".rtf"));
    });
}

// Waits for the pool, then delivers the queued success and failure reports posted for this object.
void Store::waitForIdle()
{
    m_pool->waitForDone();
    QCoreApplication::sendPostedEvents(this);
}

QList<Copy> Store::leftovers()
{
    QList<Copy> out;
    const QDir root(m_root);
    // The store's own folder is skipped; folders locked by an earlier call are listed again
    // without locking them a second time, and .part files are removed only when a folder is first
    // taken over.
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = root.filePath(name);
        if (folder == m_folder)
            continue;
        const bool mine = std::any_of(m_leftoverLocks.begin(), m_leftoverLocks.end(),
                                      [&](const auto &held) { return held.first == folder; });
        if (!mine) {
            auto lock = std::make_unique<QLockFile>(folder + kLockSuffix);
            lock->setStaleLockTime(0);
            // A live program holds its lock; a dead one's lock is taken over.
            if (!lock->tryLock(0))
                continue;
            m_leftoverLocks.emplace_back(folder, std::move(lock));
            // Copies that were being written when their program ended.
            for (const QString &part : QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files))
                QFile::remove(folder + QLatin1Char('/') + part);
        }
        out << copiesIn(folder);
    }
    return out;
}

// Record first, as in remove(), so a half-removed copy is listed as damaged.
void Store::discard(const Copy &copy)
{
    QFile::remove(copy.infoPath());
    QFile::remove(copy.rtfPath());
}

// Folders emptied by discard() are removed, then their locks released.
void Store::releaseLeftovers()
{
    for (auto &[folder, lock] : m_leftoverLocks) {
        QDir dir(folder);
        if (dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            dir.rmdir(folder);
        lock->unlock();
    }
    m_leftoverLocks.clear();
}

// Only the first failure of a run is emitted; reportSuccess() emits recovered() only after one, so
// the two signals alternate.
void Store::reportFailure(const QString &message)
{
    if (m_failing)
        return;
    m_failing = true;
    Q_EMIT failed(message);
}

void Store::reportSuccess()
{
    if (!m_failing)
        return;
    m_failing = false;
    Q_EMIT recovered();
}

// ---------------------------------------------------------------- one document

DocumentCopy::DocumentCopy(std::shared_ptr<Store> store, TextDocument *model, std::function<QString()> caption, QObject *parent)
    : QObject(parent), m_store(store), m_model(model), m_caption(std::move(caption)), m_timer(new QTimer(this)),
      m_pieceTimer(new QTimer(this))
{
    // Without a store the schedule keeps its own intervals and no copy is ever written.
    if (m_store)
        m_schedule.setIntervals(m_store->idleMs(), m_store->maxMs());
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DocumentCopy::due);
    // One piece per turn of the event loop: what the user does comes first.
    m_pieceTimer->setSingleShot(true);
    m_pieceTimer->setInterval(0);
    connect(m_pieceTimer, &QTimer::timeout, this, &DocumentCopy::nextPiece);
}

DocumentCopy::~DocumentCopy()
{
    // A copy this document has written is removed when the object goes away.
    unmodified();
}

namespace {
qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

void DocumentCopy::changed()
{
    m_schedule.changed(nowMs());
    arm();
}

void DocumentCopy::arm()
{
    const std::optional<qint64> due = m_schedule.due();
    if (!due) {
        m_timer->stop();
        return;
    }
    // A deadline already past fires at once; the delay is clamped at zero.
    m_timer->start(int(std::max<qint64>(0, *due - nowMs())));
}

// Ends any run and removes the written copy; m_id is kept, so the next copy reuses the same files.
void DocumentCopy::unmodified()
{
    m_timer->stop();
    m_schedule.clear();
    abandon();
    m_abandoned = false;
    if (m_written && m_store)
        m_store->remove(m_id);
    m_written = false;
}

void DocumentCopy::due()
{
    // m_writing is set while a piece run is under way; a timer firing meanwhile is ignored.
    if (m_writing)
        return; // pieces under way
    // After a run cut short by edits, once the schedule reports it overdue, the copy is written in
    // one go instead of starting pieces again.
    if (m_abandoned && m_schedule.overdue(nowMs()))
        copyNow();
    else
        startPieces();
}

Record DocumentCopy::record() const
{
    Record record;
    record.path = m_model->fileName();
    record.plainText = m_model->isPlainText();
    record.encoding = m_model->encoding();
    record.caption = m_caption ? m_caption() : QString();
    if (record.caption.isEmpty())
        record.caption = record.path.isEmpty() ? QStringLiteral("Unbenannt") : record.path;
    record.time = QDateTime::currentDateTimeUtc();
    return record;
}

void DocumentCopy::copyNow()
{
    m_timer->stop();
    abandon();
    if (!m_store || !m_store->started())
        return;
    QElapsedTimer t;
    t.start();
    const Record r = record();
    QByteArray rtf;
    try {
        rtf = rtf::write(*m_model->textDocument());
    } catch (const Failure &f) {
        m_store->reportFailure(f.message());
        return;
    } catch (const std::exception &e) {
        // Out of memory, say: the document stays as it is, only its copy fails.
        m_store->reportFailure(QString::fromLocal8Bit(e.what()));
        return;
    }
    // How long the event loop was held, in milliseconds; a single write counts as one piece.
    m_lastHoldMs = t.nsecsElapsed() / 1e6;
    m_lastPieces = 1;
    finish(r, rtf);
}

void DocumentCopy::startPieces()
{
    if (!m_store || !m_store->started())
        return;
    QTextDocument *doc = m_model->textDocument();
    m_pieceClock.start();
    try {
        m_writing = std::make_unique<rtf::Writing>(*doc);
    } catch (const std::exception &e) {
        m_store->reportFailure(QString::fromLocal8Bit(e.what()));
        return;
    }
    m_writingDoc = doc;
    m_writingRecord = record();
    m_writingHoldMs = 0;
    m_writingPieces = 0;
    // The pieces hold positions in the document: any change ends them.
    m_watch = connect(doc, &QTextDocument::contentsChanged, this, [this] {
        abandon();
        m_abandoned = true;
    });
    nextPiece();
}

void DocumentCopy::nextPiece()
{
    // With no document to write from, the run ends without a copy.
    if (!m_writingDoc) {
        abandon();
        return;
    }
    // The first piece counts from the start, which takes a copy of the
    // document's text.
    if (m_writingPieces > 0)
        m_pieceClock.start();
    bool done = false;
    try {
        // m_pieceMs is the time budget for one piece; step() returns true once the RTF is
        // complete.
        done = m_writing->step(m_pieceMs);
    } catch (const std::exception &e) {
        abandon();
        m_store->reportFailure(QString::fromLocal8Bit(e.what()));
        return;
    }
    // The longest single piece is kept, not the sum of all pieces.
    m_writingHoldMs = std::max(m_writingHoldMs, m_pieceClock.nsecsElapsed() / 1e6);
    ++m_writingPieces;
    if (!done) {
        m_pieceTimer->start();
        return;
    }
    // Taken before abandon(), which discards the writer.
    const QByteArray rtf = m_writing->take();
    const Record r = m_writingRecord;
    m_lastHoldMs = m_writingHoldMs;
    m_lastPieces = m_writingPieces;
    abandon();
    finish(r, rtf);
}

void DocumentCopy::abandon()
{
    m_pieceTimer->stop();
    disconnect(m_watch);
    m_writing.reset();
    m_writingDoc.clear();
}

void DocumentCopy::finish(const Record &record, const QByteArray &rtf)
{
    // Clearing the schedule makes the next change start a new burst; the id is drawn on the first
    // write and kept afterwards.
    m_schedule.clear();
    m_abandoned = false;
    if (m_id.isEmpty())
        m_id = m_store->newId();
    m_store->write(m_id, record, rtf);
    m_written = true;
}

} // namespace recovery
