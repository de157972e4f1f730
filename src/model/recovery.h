#pragma once

#include "model/formats.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLockFile;
class QThreadPool;
class QTextDocument;
class QTimer;
class TextDocument;
namespace rtf { class Writing; }

/// Recovery copies: every modified document is copied, as RTF, into a folder
/// of the user a few seconds after typing stops (and at least once a minute
/// while it goes on), so that a crash or a killed session loses nothing. The
/// user's own files are never touched.
///
/// Folder: $VELKOR_RECOVERY_DIR when set, else
/// $XDG_STATE_HOME/Velkor-Software/<application title>/Wiederherstellung
/// (~/.local/state when XDG_STATE_HOME is not set). Each running program
/// keeps its copies in a subfolder of its own, locked while it runs; copies in
/// a subfolder whose lock no live program holds are left over from a session
/// that did not end cleanly. A copy is two files: `<n>.rtf`, the text, and
/// `<n>.info`, its record (RecoveryRecord).
namespace recovery {

/// The folder all copies live under (see above).
QString rootFolder();

/// What a copy says about its document.
struct Record
{
    QString path;             ///< the file the document belongs to; empty: untitled
    bool plainText = false;   ///< kept as plain text rather than RTF
    TextEncoding encoding = TextEncoding::Windows1252;
    QString caption;          ///< the window caption
    QDateTime time;           ///< when the copy was made (UTC)

    /// The record file: UTF-8 lines "Name=value", LF ends, first line
    /// "VelkorRecovery=1".
    QByteArray toBytes() const;
    /// Reads a record file; nothing (and `why` says what is wrong) when it
    /// is damaged: another first line, a missing or unknown value, a time
    /// that is no time, bytes that are no UTF-8.
    static std::optional<Record> parse(const QByteArray &bytes, QString *why = nullptr);

    friend bool operator==(const Record &, const Record &) = default;
};

/// A copy found in the folder.
struct Copy
{
    QString folder;           ///< the instance folder it lies in
    QString id;               ///< the file name without extension
    std::optional<Record> record; ///< empty: damaged
    QString problem;          ///< why it counts as damaged

    bool damaged() const { return !record.has_value(); }
    QString rtfPath() const { return folder + QStringLiteral("/") + id + QStringLiteral(".rtf"); }
    QString infoPath() const { return folder + QStringLiteral("/") + id + QStringLiteral(".info"); }
};

/// The copies in one folder: every `.info` and every `.rtf` without one.
/// A copy whose record is damaged, whose RTF file is missing or does not
/// start as RTF is listed damaged.
QList<Copy> copiesIn(const QString &folder);

/// When a document's copy is due: `idleMs` after the last change, but no
/// later than `maxMs` after the first change not yet copied. Pure timing,
/// driven by the caller's clock (milliseconds).
class Schedule
{
public:
    Schedule(int idleMs = 3000, int maxMs = 60000) : m_idleMs(idleMs), m_maxMs(maxMs) {}
    void setIntervals(int idleMs, int maxMs) { m_idleMs = idleMs; m_maxMs = maxMs; }
    int idleMs() const { return m_idleMs; }
    int maxMs() const { return m_maxMs; }

    /// The document changed at `now`.
    void changed(qint64 now);
    /// A copy of everything so far was taken (or there is nothing to copy).
    void clear() { m_first.reset(); }
    bool pending() const { return m_first.has_value(); }
    /// When the copy is due; nothing when nothing is pending.
    std::optional<qint64> due() const;
    /// The longest wait is over: changes have waited `maxMs` or more at `now`.
    bool overdue(qint64 now) const { return m_first && now - *m_first >= m_maxMs; }

private:
    int m_idleMs;
    int m_maxMs;
    std::optional<qint64> m_first;
    qint64 m_last = 0;
};

/// The recovery folder of this program run: its own locked subfolder, the
/// writer that puts copies there (one after another, on a worker thread),
/// and the leftovers of runs that ended without cleaning up.
class Store : public QObject
{
    Q_OBJECT

public:
    /// `root` empty: rootFolder().
    explicit Store(const QString &root = {}, QObject *parent = nullptr);
    /// Waits for the writes, and removes the own folder when no copy is left.
    ~Store() override;

    /// Makes and locks the own subfolder; false (and failed() is raised)
    /// when that is not possible: copies are then not written.
    bool start();
    bool started() const { return !m_folder.isEmpty(); }
    QString root() const { return m_root; }
    QString folder() const { return m_folder; }

    /// The Schedule's intervals for documents followed from now on.
    void setIntervals(int idleMs, int maxMs) { m_idleMs = idleMs; m_maxMs = maxMs; }
    int idleMs() const { return m_idleMs; }
    int maxMs() const { return m_maxMs; }

    /// A new name for a document's copy.
    QString newId();
    /// Writes (replaces) copy `id` in the background: the RTF file, then the
    /// record, each atomically. A failure raises failed() once until a write
    /// succeeds again.
    void write(const QString &id, const Record &record, const QByteArray &rtf);
    /// Removes copy `id` after the writes queued before.
    void remove(const QString &id);
    /// Waits until every queued write and removal is done.
    void waitForIdle();

    /// The copies of runs that no longer run. Their folders stay locked by
    /// this run until release() or discard() lets them go, so that another
    /// program starting now does not offer them too.
    QList<Copy> leftovers();
    /// Deletes a left-over copy (both files; the folder when it is empty).
    void discard(const Copy &copy);
    /// Lets the left-over folders go; copies still in them are offered at
    /// the next start.
    void releaseLeftovers();

Q_SIGNALS:
    /// A copy could not be written (or the folder not made): the message.
    void failed(const QString &message);
    /// A write succeeded after a failure.
    void recovered();

public:
    /// Raises failed() unless a failure was reported and no write has
    /// succeeded since.
    void reportFailure(const QString &message);

private:
    void reportSuccess();

    QString m_root;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    std::vector<std::pair<QString, std::unique_ptr<QLockFile>>> m_leftoverLocks;
    std::unique_ptr<QThreadPool> m_pool;
    int m_nextId = 1;
    int m_idleMs = 3000;
    int m_maxMs = 60000;
    bool m_failing = false;
};

/// The copy of one document: follows its changes by the Schedule and has
/// the Store write it when due; removes it when the document is saved, its
/// changes are dropped, or it goes away.
///
/// A copy that falls due is made in pieces between the program's events
/// (rtf::Writing, a few milliseconds each), so that typing never waits for a
/// large document's copy; a change to the document abandons the pieces made
/// so far, and the copy starts again when it is next due. Only when the
/// longest wait is over and a copy was abandoned since the last one is the
/// copy made in one go.
class DocumentCopy : public QObject
{
    Q_OBJECT

public:
    /// `caption` gives the window caption at the time of a copy.
    DocumentCopy(std::shared_ptr<Store> store, TextDocument *model, std::function<QString()> caption, QObject *parent = nullptr);
    /// Removes the copy: the window closes after its changes were saved or
    /// dropped.
    ~DocumentCopy() override;

    /// The document changed (and is modified).
    void changed();
    /// The document is no longer modified (saved, or its changes undone).
    void unmodified();
    /// Writes the copy now, in one go.
    void copyNow();

    bool hasCopy() const { return m_written; }
    /// A copy is being made in pieces.
    bool copying() const { return m_writing != nullptr; }
    QString id() const { return m_id; }
    Schedule &schedule() { return m_schedule; }
    QTimer *timer() const { return m_timer; }
    /// The milliseconds a piece of the copy may take (5 by default; 0: the
    /// least a piece can be).
    void setPieceMs(int ms) { m_pieceMs = ms; }
    /// The last copy: the longest time one of its pieces held the program's
    /// thread (milliseconds), and in how many pieces it was made.
    double lastHoldMs() const { return m_lastHoldMs; }
    int lastPieces() const { return m_lastPieces; }

private:
    void arm();
    void due();
    void startPieces();
    void nextPiece();
    void abandon();
    Record record() const;
    void finish(const Record &record, const QByteArray &rtf);

    std::shared_ptr<Store> m_store;
    TextDocument *m_model;
    std::function<QString()> m_caption;
    Schedule m_schedule;
    QTimer *m_timer;
    QTimer *m_pieceTimer;
    QString m_id;
    bool m_written = false;
    int m_pieceMs = 5;
    double m_lastHoldMs = 0;
    int m_lastPieces = 0;
    // The copy being made in pieces.
    std::unique_ptr<rtf::Writing> m_writing;
    QPointer<QTextDocument> m_writingDoc;
    QMetaObject::Connection m_watch;
    Record m_writingRecord;
    QElapsedTimer m_pieceClock;
    double m_writingHoldMs = 0;
    int m_writingPieces = 0;
    bool m_abandoned = false; ///< a copy was abandoned since the last one
};

} // namespace recovery
