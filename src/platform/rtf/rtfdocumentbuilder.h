#pragma once

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

class QTextDocument;
class QTextList;

namespace rtf {

/// Builds a QTextDocument from the reader's text runs and paragraph ends.
/// Text is gathered into a run until the character format changes and then
/// inserted at once; paragraph formats are applied when a paragraph ends, and
/// the paragraph break itself is inserted only when more content follows, so
/// a file's closing \par does not leave an empty last paragraph.
///
/// Character formats are passed by pointer; the caller keeps them alive until
/// the next flush() (the run compares formats by address).
class DocumentBuilder
{
public:
    explicit DocumentBuilder(QTextDocument *doc);
    ~DocumentBuilder();
    DocumentBuilder(const DocumentBuilder &) = delete;
    DocumentBuilder &operator=(const DocumentBuilder &) = delete;

    void addText(QStringView text, const QTextCharFormat *format);
    void addLatin1(QLatin1StringView text, const QTextCharFormat *format);
    void addChar(QChar c, const QTextCharFormat *format);

    /// Ends the current paragraph with the given format. `charFormat` becomes
    /// the format of an empty paragraph.
    void endParagraph(const QTextBlockFormat &block, bool bullet, const QTextCharFormat *charFormat);
    /// Formats the last paragraph unless the data ended with a paragraph mark.
    void finish(const QTextBlockFormat &block, bool bullet, const QTextCharFormat *charFormat);
    /// Inserts the pending run; afterwards earlier format pointers may go.
    void flush();

private:
    void startRun(const QTextCharFormat *format);
    void openPendingBlock();
    void formatBlock(const QTextBlockFormat &block, bool bullet, const QTextCharFormat *charFormat);

    QTextDocument *m_doc;
    QTextCursor m_cursor;
    bool m_undo;
    QString m_run;
    const QTextCharFormat *m_runFormat = nullptr;
    bool m_breakPending = false;
    bool m_blockEmpty = true;
    bool m_finished = false;
    QTextList *m_list = nullptr;
    int m_listBlocks = 0;
    bool m_previousBullet = false;
};

} // namespace rtf
