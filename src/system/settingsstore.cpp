// The settings file: see settingsstore.h for its place and format.
#include "system/settingsstore.h"
#include "system/apptitle.h"
#include "system/codepages.h"
#include "system/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

namespace settingsstore {

namespace {

// formatMessage puts the value name, or for kNotCreated the file's native path, in place of %s.
const QString kNotFetched = QStringLiteral("Konnte Daten für '%s' nicht holen");
const QString kBadKind = QStringLiteral("Ungültiger Datentyp für '%s'");
const QString kNotCreated = QStringLiteral("Erzeugung von Schlüssel %s misslungen");
const QString kNotSet = QStringLiteral("Konnte Daten für '%s' nicht setzen");

/// One "name[:kind]=value" line of the file.
struct Entry
{
    qsizetype line = -1;  // index into the file's lines
    QString name;         // as written, blanks around it removed
    QString kind;         // lower case; empty for a plain "name=value"
    QString value;        // as written, still escaped for kind "esc"
};

/// The file split at LF; each line keeps its bytes (a CR before the LF too).
struct ParsedFile
{
    QList<QByteArray> lines;
    bool endsWithNewline = true;
    QList<Entry> entries;
};

// The whole line is tried as UTF-8; one invalid sequence makes the entire line fall back to
// Windows-1252, so a lone byte 0xE4 reads as ä. The decoder is stateless, so each line is judged
// on its own bytes.
QString decodeLine(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = codepages::decode(bytes, 1252);
    return text;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Leading blanks are skipped only to test for comment and section markers; the head before the
// first '=' is then split at its first ':', so "a:b:c=1" yields name "a", kind "b:c" and value
// "1", and "x==y" yields value "=y".
std::optional<Entry> parseEntry(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    if (i == text.size())
        return std::nullopt;
    const QChar first = text.at(i);
    if (first == u'#' || first == u';' || first == u'[')
        return std::nullopt;
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;

    Entry e;
    const QString head = text.left(eq);
    const qsizetype colon = head.indexOf(u':');
    if (colon >= 0) {
        e.name = head.left(colon).trimmed();
        e.kind = head.mid(colon + 1).trimmed().toLower();
    } else {
        e.name = head.trimmed();
    }
    if (e.name.isEmpty())
        return std::nullopt;
    e.value = text.mid(eq + 1);
    return e;
}

ParsedFile parse(const QByteArray &data)
{
    ParsedFile file;
    if (data.isEmpty())
        return file;
    // Lines keep their CR bytes so that writeValue can put untouched lines back byte for byte.
    file.lines = data.split('\n');
    file.endsWithNewline = data.endsWith('\n');
    if (file.endsWithNewline)
        file.lines.removeLast();  // split() leaves an empty piece after the last LF

    for (qsizetype n = 0; n < file.lines.size(); ++n) {
        QByteArrayView bytes(file.lines.at(n));
        // A byte order mark counts only at the very start of the file.
        if (n == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // Lines that are not entries stay in lines and are written back unchanged; only entries
        // record their index.
        if (std::optional<Entry> e = parseEntry(decodeLine(bytes))) {
            e->line = n;
            file.entries.append(*e);
        }
    }
    return file;
}

QString unescape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case u'n': out.append(u'\n'); break;
        case u'r': out.append(u'\r'); break;
        case u'0': out.append(QChar(u'\0')); break;
        case u'\\': out.append(u'\\'); break;
        default: out.append(c); out.append(next); break;  // not an escape: kept as written
        }
    }
    return out;
}

// Backslashes alone do not force the esc kind: a plain value is read back without unescaping, so
// "C:\temp" comes back as written.
bool needsEscape(const QString &value)
{
    for (QChar c : value) {
        if (c == u'\n' || c == u'\r' || c == u'\0')
            return true;
    }
    return false;
}

QString escape(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'\n': out.append(QLatin1String("\\n")); break;
        case u'\r': out.append(QLatin1String("\\r")); break;
        case u'\0': out.append(QLatin1String("\\0")); break;
        case u'\\': out.append(QLatin1String("\\\\")); break;
        default: out.append(c); break;
        }
    }
    return out;
}

/// True when `name` can stand before the "=" of a line and be read back as it is.
bool isStorableName(const QString &name)
{
    // Rejects what parseEntry would read differently: blanks at the ends would be trimmed away,
    // '=' or ':' would move the split, line breaks would split the line, and '#', ';' or '[' would
    // make it a comment or a section.
    if (name.isEmpty() || name != name.trimmed())
        return false;
    const QChar first = name.at(0);
    if (first == u'#' || first == u';' || first == u'[')
        return false;
    for (QChar c : name) {
        if (c == u'=' || c == u':' || c == u'\n' || c == u'\r' || c == u'\0')
            return false;
    }
    return true;
}

QByteArray formatLine(const QString &name, const QString &value)
{
    // Example: name Memo with value "a", LF, "b" becomes the line Memo:esc=a\nb, with a literal
    // backslash.
    if (needsEscape(value))
        return (name + QLatin1String(":esc=") + escape(value)).toUtf8();
    return (name + u'=' + value).toUtf8();
}

} // namespace

QString folderPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Empty when Qt knows no config location; callers treat an empty path as no file.
    if (config.isEmpty())
        return {};
    return config + QLatin1String("/Velkor-Software");
}

QString filePath()
{
    const QString folder = folderPath();
    if (folder.isEmpty())
        return {};
    return folder + u'/' + ::applicationTitle() + QLatin1String(".ini");
}

std::optional<QString> readValue(const QString &name)
{
    const QString path = filePath();
    // A missing file or unknown location is an absent value, not a failure, and nothing is
    // created.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(formatMessage(kNotFetched, name));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(formatMessage(kNotFetched, name));

    const ParsedFile parsed = parse(data);
    // Searching from the last entry makes the last line of a repeated name win; a line of an
    // unreadable kind under that name matters only if it is that last match.
    for (auto it = parsed.entries.crbegin(); it != parsed.entries.crend(); ++it) {
        if (it->name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QString text;
        if (it->kind.isEmpty() || it->kind == QLatin1String("text") || it->kind == QLatin1String("expand"))
            text = it->value;
        else if (it->kind == QLatin1String("esc"))
            text = unescape(it->value);
        else
            throw Failure(formatMessage(kBadKind, name));
        // Applied after unescaping, so a stored a\0b reads back as "a".
        const qsizetype zero = text.indexOf(QChar(u'\0'));
        if (zero >= 0)
            text.truncate(zero);
        return text;
    }
    return std::nullopt;
}

void writeValue(const QString &name, const QString &value)
{
    // The name is checked before any folder or file is touched.
    if (!isStorableName(name))
        throw Failure(formatMessage(kNotSet, name));

    const QString folder = folderPath();
    const QString path = filePath();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw Failure(formatMessage(kNotCreated, QDir::toNativeSeparators(path)));

    // The other values must survive: an existing file that cannot be read is
    // never overwritten.
    const bool existed = QFileInfo::exists(path);
    QByteArray old;
    if (existed) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(formatMessage(kNotCreated, QDir::toNativeSeparators(path)));
        old = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw Failure(formatMessage(kNotCreated, QDir::toNativeSeparators(path)));
    }

    ParsedFile parsed = parse(old);
    // A new line's ending follows the file's first line; a replaced line keeps its own CR.
    const bool crlf = !parsed.lines.isEmpty() && parsed.lines.first().endsWith('\r');
    bool replaced = false;
    QList<qsizetype> dropped;
    // Entries are in file order: the first match is rewritten in place and later matches are
    // collected for removal, whereas readValue reads the last.
    for (const Entry &e : std::as_const(parsed.entries)) {
        if (e.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!replaced) {
            // Keep the spelling already in the file, as the registry does.
            QByteArray line = formatLine(e.name, value);
            if (parsed.lines.at(e.line).endsWith('\r'))
                line.append('\r');
            parsed.lines[e.line] = line;
            replaced = true;
        } else {
            dropped.append(e.line);
        }
    }
    // Removed back to front so the recorded indices of earlier lines stay valid; the replaced line
    // comes before all of them.
    for (auto it = dropped.crbegin(); it != dropped.crend(); ++it)
        parsed.lines.removeAt(*it);
    if (!replaced) {
        QByteArray line = formatLine(name, value);
        if (crlf)
            line.append('\r');
        parsed.lines.append(line);
    }

    // The result always ends with one LF, even when the old file had none; an empty or missing
    // file yields just the new line.
    QByteArray data = parsed.lines.join('\n');
    data.append('\n');

    QSaveFile out(path);
    // A failed open reports kNotSet when the file was already there and kNotCreated for a new one.
    if (!out.open(QIODevice::WriteOnly)) {
        if (existed)
            throw Failure(formatMessage(kNotSet, name));
        throw Failure(formatMessage(kNotCreated, QDir::toNativeSeparators(path)));
    }
    // commit renames the temporary file over the target only after the full write; when either
    // step fails the old file stays as it was.
    if (out.write(data) != data.size() || !out.commit())
        throw Failure(formatMessage(kNotSet, name));
}

} // namespace settingsstore
