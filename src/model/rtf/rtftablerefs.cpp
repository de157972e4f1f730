/*
 * Finds control words whose number indexes the font or colour table: both walkers tokenize a
 * group, skip \binN payloads and classify each word that has a number by name. forEachTableRef
 * only reports the numbers; renumberTableRefs copies the group, splicing in new numbers where they
 * change.
 */
#include "model/rtf/rtftablerefs.h"

#include "model/rtf/rtftokenizer.h"

namespace rtf {

TableRef tableRef(QByteArrayView word)
{
    // Views with their lengths known: most words differ in length from
    // most of these and are passed over without comparing bytes.
    static constexpr QByteArrayView kFonts[] = {"f", "af", "pnf"};
    static constexpr QByteArrayView kColors[] = {"cf", "cb", "highlight", "chcbpat", "chcfpat", "cbpat", "cfpat",
                                                 "clcbpat", "clcfpat", "clcbpatraw", "clcfpatraw", "trcbpat",
                                                 "trcfpat", "brdrcf", "ulc", "pncf", "chbrdrcf"};
    for (const QByteArrayView w : kFonts)
        if (word == w)
            return TableRef::Font;
    for (const QByteArrayView w : kColors)
        if (word == w)
            return TableRef::Color;
    return TableRef::None;
}

void forEachTableRef(QByteArrayView group, const std::function<void(TableRef, int)> &found)
{
    Tokenizer tok(group);
    while (true) {
        const Token t = tok.next();
        if (t.type == Token::End)
            return;
        if (t.type != Token::Word || !t.hasParam)
            continue;
        // The N bytes after \binN are raw data, skipped so they are not read as words.
        if (t.name == "bin") {
            tok.skipBytes(t.param);
            continue;
        }
        if (const TableRef kind = tableRef(t.name); kind != TableRef::None)
            found(kind, t.param);
    }
}

QByteArray renumberTableRefs(QByteArrayView group, const std::function<int(TableRef, int)> &renumber)
{
    QByteArray out;
    // Room for numbers that grow longer than the ones they replace.
    out.reserve(group.size() + 16);
    const char *const begin = group.data();
    qsizetype copied = 0;
    Tokenizer tok(group);
    while (true) {
        const Token t = tok.next();
        if (t.type == Token::End)
            break;
        if (t.type != Token::Word || !t.hasParam)
            continue;
        if (t.name == "bin") {
            tok.skipBytes(t.param);
            continue;
        }
        const TableRef kind = tableRef(t.name);
        if (kind == TableRef::None)
            continue;
        const int now = renumber(kind, t.param);
        // An unchanged number keeps its bytes, copied later with the run around it.
        if (now == t.param)
            continue;
        // The number follows the name: an optional '-' and digits.
        const qsizetype numberStart = (t.name.data() - begin) + t.name.size();
        qsizetype numberEnd = numberStart;
        if (numberEnd < group.size() && group[numberEnd] == '-')
            ++numberEnd;
        while (numberEnd < group.size() && group[numberEnd] >= '0' && group[numberEnd] <= '9')
            ++numberEnd;
        out.append(group.sliced(copied, numberStart - copied));
        out.append(QByteArray::number(now));
        copied = numberEnd;
    }
    out.append(group.sliced(copied));
    return out;
}

} // namespace rtf
