#include "platform/rtf/rtfdocumentbuilder.h"

#include "platform/docformat.h"

#include <QTextDocument>
#include <QTextList>
#include <QTextListFormat>
#include <algorithm>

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

void DocumentBuilder::addImage(const QTextImageFormat &image)
{
    startRun(nullptr);
    flush();
    m_cursor.insertImage(image);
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

void DocumentBuilder::formatBlock(const QTextBlockFormat &block, int bulletLevel, const QTextCharFormat *charFormat)
{
    flush();
    if (m_blockEmpty && charFormat)
        m_cursor.setBlockCharFormat(*charFormat);
    m_cursor.setBlockFormat(block);
    const bool bullet = bulletLevel >= 0;
    if (bullet) {
        const int level = std::min(bulletLevel, kLevels - 1);
        if (!m_previousBullet)
            std::fill(std::begin(m_lists), std::end(m_lists), nullptr);
        // A deeper level starts afresh below its parent item.
        std::fill(std::begin(m_lists) + level + 1, std::end(m_lists), nullptr);
        if (m_lists[level] && m_listBlocks[level] < kMaxBlocksPerList) {
            m_lists[level]->add(m_cursor.block());
            ++m_listBlocks[level];
        } else {
            QTextListFormat lf = docformat::bulletListFormat(level);
            m_lists[level] = m_cursor.createList(lf);
            m_listBlocks[level] = 1;
        }
    }
    m_previousBullet = bullet;
}

void DocumentBuilder::endParagraph(const QTextBlockFormat &block, int bulletLevel, const QTextCharFormat *charFormat)
{
    if (m_breakPending)
        openPendingBlock();
    formatBlock(block, bulletLevel, charFormat);
    m_breakPending = true;
}

void DocumentBuilder::finish(const QTextBlockFormat &block, int bulletLevel, const QTextCharFormat *charFormat)
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_breakPending)
        formatBlock(block, bulletLevel, charFormat);
    flush();
}

} // namespace rtf
