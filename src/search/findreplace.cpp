#include "search/findreplace.h"

#include "platform/apptitle.h"
#include "platform/beep.h"
#include "platform/dialogs.h"
#include "platform/finddialogs.h"
#include "platform/richedit.h"
#include "search/textsearch.h"

#include <QCollator>
#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>
#include <vector>

namespace {

/// Characters that stand for a paragraph break somewhere between the dialog,
/// the document and its text as GetText gives it.
bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == 0x2029 || c == 0xfdd0 || c == 0xfdd1;
}

bool hasBreak(QStringView s)
{
    for (const QChar c : s)
        if (isBreak(c.unicode()))
            return true;
    return false;
}

/// The replace text as ReplaceSelection puts it into the document: CR LF, CR
/// and LF each become one paragraph break.
QString asInserted(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

/// The inserted text as GetText reads it back: each paragraph break (the
/// document turns frame markers into breaks too) as CR LF.
QString asRead(const QString &inserted)
{
    QString out;
    out.reserve(inserted.size());
    for (const QChar c : inserted) {
        if (isBreak(c.unicode()))
            out += QLatin1String("\r\n");
        else
            out += c;
    }
    return out;
}

/// Replace-all one replacement at a time, for a find text holding a line
/// break, where a match can begin or end inside a paragraph break and so
/// select more or less than it matched. A match that selects nothing would be
/// found again and again behind each replacement; it ends the loop.
int replaceAllOneByOne(RichEdit &control, const QString &findText, const QString &replaceText,
                       TFindOptions options)
{
    int replaced = 0;
    if (SelectionMatches(control, findText)) {
        control.ReplaceSelection(replaceText);
        ++replaced;
    }
    while (FindInEdit(control, findText, options) && control.SelectionLength() > 0) {
        control.ReplaceSelection(replaceText);
        ++replaced;
    }
    control.ensureCursorVisible();
    return replaced;
}

} // namespace

bool SelectionMatches(const RichEdit &control, const QString &findText)
{
    if (findText.isEmpty() || control.SelectionLength() == 0)
        return false;
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(control.SelectedText(), findText) == 0;
}

// What a loop of ReplaceSelection and FindInEdit does, without copying the
// text for every match. Each search of that loop starts at the caret behind
// the last replacement and looks only forward, so it sees the text as it
// was from the end of the last match on, plus the one character in front of
// the caret that tells whether the caret stands at a word start. The scan
// therefore runs over one copy of the original text, left to right, with
// that character put in front of the part still to search. The replacements
// are then made in one edit block, from the first to the last.
int ReplaceAllInEdit(RichEdit &control, const QString &findText, const QString &replaceText,
                     TFindOptions options)
{
    options |= frDown;
    if (findText.isEmpty())
        return 0;
    if (hasBreak(findText))
        return replaceAllOneByOne(control, findText, replaceText, options);

    int replaced = 0;
    bool replaceSelection = SelectionMatches(control, findText);
    QString text = control.GetText();
    int selStart = control.SelectionStart();
    int selEnd = selStart + control.SelectionLength();
    if (replaceSelection && hasBreak(QStringView(text).mid(selStart, selEnd - selStart))) {
        // A selection across paragraphs: replaced on its own, the rest from
        // behind it.
        control.ReplaceSelection(replaceText);
        replaced = 1;
        replaceSelection = false;
        text = control.GetText();
        selStart = selEnd = control.SelectionStart();
    }

    const int n = int(text.size());
    const int L = int(findText.size());
    const QString insertedRead = asRead(asInserted(replaceText));
    char16_t *base = reinterpret_cast<char16_t *>(text.data());

    // The matches to replace, as positions in the text before any change.
    struct Range
    {
        int start;
        int end;
    };
    std::vector<Range> ranges;

    // The text the next search sees is everything from `from` on, with
    // `before` (if any) as the character in front of the caret.
    int from = selEnd;
    std::optional<char16_t> before;
    auto replacedUpTo = [&](int start, int end) {
        ranges.push_back({start, end});
        if (!insertedRead.isEmpty())
            before = insertedRead.back().unicode();
        else if (start > from)
            before = base[start - 1];
        // else: nothing in front of the match changed
        from = end;
    };
    if (selEnd > 0)
        before = base[selEnd - 1];
    if (replaceSelection) {
        before.reset();
        if (selStart > 0)
            before = base[selStart - 1];
        from = selStart;
        replacedUpTo(selStart, selEnd);
    }

    for (;;) {
        std::optional<int> hit;
        if (before) {
            // The character in front of `from` belongs to the text already
            // searched; it stands in for the caret's neighbour for this scan.
            const char16_t saved = base[from - 1];
            base[from - 1] = *before;
            hit = ScanBuffer(base + from - 1, n - from + 1, 1, 0, findText, options);
            base[from - 1] = saved;
            if (hit)
                *hit += from - 1;
        } else {
            hit = ScanBuffer(base + from, n - from, 0, 0, findText, options);
            if (hit)
                *hit += from;
        }
        if (!hit)
            break;
        replacedUpTo(*hit, *hit + L);
    }

    if (ranges.empty()) {
        if (replaced)
            control.ensureCursorVisible();
        return replaced;
    }

    // Document positions: the text holds each paragraph break as CR LF, the
    // document as one character, and no range holds or splits one.
    int scanned = 0;
    int breaks = 0;
    auto documentPosition = [&](int pos) {
        for (; scanned < pos; ++scanned) {
            if (base[scanned] == u'\r' && scanned + 1 < n && base[scanned + 1] == u'\n') {
                ++breaks;
                ++scanned;
            }
        }
        return pos - breaks;
    };

    QTextDocument *doc = control.document();
    const QString inserted = asInserted(replaceText);
    // As ReplaceSelection: no undo step, the history is dropped.
    doc->setUndoRedoEnabled(false);
    QTextCursor editBlock(doc);
    editBlock.beginEditBlock();
    QTextCursor last;
    int shift = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const int start = documentPosition(ranges[i].start) + shift;
        const int end = documentPosition(ranges[i].end) + shift;
        QTextCursor c;
        if (i == 0 && replaceSelection) {
            c = control.textCursor(); // the user's own selection, as it is
        } else {
            c = QTextCursor(doc);
            c.setPosition(start);
            c.setPosition(end, QTextCursor::KeepAnchor);
        }
        c.insertText(inserted);
        shift += c.position() - end;
        last = c;
    }
    editBlock.endEditBlock();
    doc->setUndoRedoEnabled(true);
    doc->setModified(true);
    control.setTextCursor(last);
    control.ensureCursorVisible();
    return replaced + int(ranges.size());
}

// ---------------------------------------------------------------- the commands

TFindReplace::TFindReplace(QWidget *owner, ActiveControl activeControl)
    : FOwner(owner), FActiveControl(std::move(activeControl)), FFindDialog(new TFindDialog(owner)),
      FReplaceDialog(new TReplaceDialog(owner))
{
}

void TFindReplace::ShowFindDialog() { FFindDialog->Execute(); }
void TFindReplace::ShowReplaceDialog() { FReplaceDialog->Execute(); }
void TFindReplace::FindNext() { Find(FFindDialog); }

void TFindReplace::Find(TFindDialog *source)
{
    RichEdit *control = FActiveControl();
    if (!control) {
        Beep();
        return;
    }
    if (!FindInEdit(*control, source->FindText(), source->Options()))
        ShowSearchEnded(source);
}

void TFindReplace::Replace()
{
    RichEdit *control = FActiveControl();
    if (!control) {
        Beep();
        return;
    }
    const QString findText = FReplaceDialog->FindText();
    const QString replaceText = FReplaceDialog->ReplaceText();
    const TFindOptions options = FReplaceDialog->Options();
    bool found = false;
    if (options.testFlag(frReplaceAll)) {
        ReplaceAllInEdit(*control, findText, replaceText, options);
    } else {
        if (SelectionMatches(*control, findText)) {
            control->ReplaceSelection(replaceText);
            control->ensureCursorVisible();
        }
        found = FindInEdit(*control, findText, options);
    }
    if (!found && options.testFlag(frReplace))
        ShowSearchEnded(FReplaceDialog);
}

void TFindReplace::ShowSearchEnded(QWidget *over)
{
    QWidget *parent = over && over->isVisible() ? over : FOwner;
    dialogs().messageBox(parent, QStringLiteral("Suche beendet"), applicationTitle(), MsgIcon::None,
                         MsgButtons::Ok);
}
