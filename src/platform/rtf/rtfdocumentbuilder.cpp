#include "platform/rtf/rtfdocumentbuilder.h"

#include <QTextDocument>
#include <QTextList>
#include <QTextListFormat>

namespace rtf {
namespace {
// Bullets carry no numbers, so a long bulleted run can be split into several
// lists without any visible change; this keeps list upkeep in QTextDocument
// (which walks all of a list's blocks on every insertion) linear overall.
constexpr int kMaxBlocksPerList = 256;
} // namespace

DocumentBuilder::DocumentBuilder(QTextDocument *doc)
    : m_doc(doc), m_undo(doc->isUndoRedoEnabled())
{
    m_doc->setUndoRedoEnabled(false);
    m_doc->clear();
    m_cursor = QTextCursor(m_doc);
    m_cursor.beginEditBlock();
    m_run.reserve(4096);
}

DocumentBuilder::~DocumentBuilder()
{
    flush();
    m_cursor.endEditBlock();
    m_doc->setUndoRedoEnabled(m_undo);
}

void DocumentBuilder::startRun(const QTextCharFormat *format)
{
    if (m_breakPending)
        openPendingBlock();
    if (format != m_runFormat) {
        flush();
        m_runFormat = format;
    }
    m_blockEmpty = false;
}

void DocumentBuilder::addText(QStringView text, const QTextCharFormat *format)
{
    if (text.isEmpty())
        return;
    startRun(format);
    m_run.append(text);
}

void DocumentBuilder::addLatin1(QLatin1StringView text, const QTextCharFormat *format)
{
    if (text.isEmpty())
        return;
    startRun(format);
    m_run.append(text);
}

void DocumentBuilder::addChar(QChar c, const QTextCharFormat *format)
{
    startRun(format);
    m_run.append(c);
}

void DocumentBuilder::flush()
{
    if (!m_run.isEmpty()) {
        m_cursor.insertText(m_run, m_runFormat ? *m_runFormat : QTextCharFormat());
        m_run.resize(0);
    }
}

void DocumentBuilder::openPendingBlock()
{
    flush();
    m_breakPending = false;
    // A plain block format: the new block joins a list only when its own
    // paragraph end says so.
    m_cursor.insertBlock(QTextBlockFormat());
    m_blockEmpty = true;
}

void DocumentBuilder::formatBlock(const QTextBlockFormat &block, bool bullet, const QTextCharFormat *charFormat)
{
    flush();
    if (m_blockEmpty && charFormat)
        m_cursor.setBlockCharFormat(*charFormat);
    m_cursor.setBlockFormat(block);
    if (bullet) {
        if (m_list && m_previousBullet && m_listBlocks < kMaxBlocksPerList) {
            m_list->add(m_cursor.block());
            ++m_listBlocks;
        } else {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            lf.setIndent(0); // the block's own margins place the text
            m_list = m_cursor.createList(lf);
            m_listBlocks = 1;
        }
    }
    m_previousBullet = bullet;
}

void DocumentBuilder::endParagraph(const QTextBlockFormat &block, bool bullet, const QTextCharFormat *charFormat)
{
    if (m_breakPending)
        openPendingBlock();
    formatBlock(block, bullet, charFormat);
    m_breakPending = true;
}

void DocumentBuilder::finish(const QTextBlockFormat &block, bool bullet, const QTextCharFormat *charFormat)
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_breakPending)
        formatBlock(block, bullet, charFormat);
    flush();
}

} // namespace rtf
