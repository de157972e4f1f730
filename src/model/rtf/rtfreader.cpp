/*
 * Recognises RTF by its opening and loads it through an Interpreter feeding a DocumentBuilder on
 * the document; other data clears the document and returns false.
 */
#include "model/rtf/rtfreader.h"

#include "model/rtf/rtfdocumentbuilder.h"
#include "model/rtf/rtfinterpreter.h"

#include <QTextDocument>

namespace rtf {

bool looksLikeRtf(QByteArrayView data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.sliced(i).startsWith("{\\rtf");
}

bool read(QByteArrayView data, QTextDocument *doc, const Progress &progress)
{
    if (!looksLikeRtf(data)) {
        doc->clear();
        return false;
    }
    DocumentBuilder builder(doc);
    Interpreter interpreter(builder);
    interpreter.run(data, progress);
    // Progress ends at the full size once the run returns.
    report(progress, data.size(), data.size());
    return true;
}

} // namespace rtf
