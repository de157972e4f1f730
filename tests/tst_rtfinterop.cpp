// Checks that another program's RTF reader (pandoc, LibreOffice) understands
// the RTF we write: text, paragraphs, bold, italic, underline, strike-out,
// characters inside and outside Windows-1252, and the bullet fallback text;
// and that what we read from files from elsewhere (spacing, tab stops,
// pictures, notes, symbol fonts) reaches LibreOffice after we saved it, and
// that LibreOffice finds the same tables (rows, cells, merged cells, text)
// in table files from several programs as in our saved copies of them.
#include "toolrequired.h"
#include "model/docformat.h"
#include "model/rtf/rtfreader.h"
#include "model/rtf/rtfwriter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QXmlStreamReader>
#include <QtTest>
#include <cmath>
#include <functional>

namespace {

void add(QTextCursor &c, const QString &text, int style = 0, int sizeTwips = 220,
         const QString &name = QStringLiteral("Arial"), QColor color = QColor())
{
    CharFormat f;
    f.name = name;
    f.sizeTwips = sizeTwips;
    f.style = style;
    f.autoColor = !color.isValid();
    f.color = color;
    QTextCharFormat q;
    docformat::applyCharFormat(f, FName | FSize | FColor | FStyle, q);
    c.insertText(text, q);
}

QString longText()
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("Wort%1 ").arg(i);
    return text.trimmed();
}

/// One document with every kind of formatting the program writes.
void buildSample(QTextDocument &doc)
{
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 11));
    QTextCursor c(&doc);
    add(c, QStringLiteral("Normal "));
    add(c, QStringLiteral("fett"), CharFormat::Bold);
    add(c, QStringLiteral(" und "));
    add(c, QStringLiteral("kursiv"), CharFormat::Italic);
    add(c, QStringLiteral(" "));
    add(c, QStringLiteral("unter"), CharFormat::Underline);
    add(c, QStringLiteral(" "));
    add(c, QStringLiteral("durch"), CharFormat::StrikeOut);
    add(c, QStringLiteral(" gross"), 0, 400);
    add(c, QStringLiteral(" rot"), 0, 220, QStringLiteral("Arial"), QColor(255, 0, 0));
    add(c, QStringLiteral(" Times"), 0, 210, QStringLiteral("Times New Roman"));
    QTextBlockFormat centre;
    docformat::setAlignment(centre, ParaFormat::Center);
    c.insertBlock(centre);
    add(c, QStringLiteral("Grüße „€“ Жx Ａy {Klammer} Schräg\\strich"));
    QTextBlockFormat right;
    docformat::setAlignment(right, ParaFormat::Right);
    docformat::setIndents(right, {1440, -720, 720});
    c.insertBlock(right);
    add(c, QStringLiteral("vor") + QChar::LineSeparator + QStringLiteral("nach"));
    QTextBlockFormat bullet;
    docformat::setIndents(bullet, {200, -200, 0});
    c.insertBlock(bullet);
    QTextList *list = c.createList(QTextListFormat::ListDisc);
    add(c, QStringLiteral("Punkt eins"));
    c.insertBlock(bullet);
    list->add(c.block());
    add(c, QStringLiteral("Punkt zwei"));
    c.insertBlock(QTextBlockFormat());
    add(c, QStringLiteral("a\tb"));
    c.insertBlock(QTextBlockFormat());
    c.insertBlock(QTextBlockFormat());
    add(c, longText());
}

/// Writes `bytes` to the file `name` in `dir`; its path, or an empty one when
/// it cannot be written.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString file = dir.filePath(name);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return file;
}

QString writeSample(const QTemporaryDir &dir)
{
    QTextDocument doc;
    buildSample(doc);
    return writeFile(dir, QStringLiteral("probe.rtf"), rtf::write(doc));
}

/// Inline pandoc AST as tagged text: <b>, <i>, <u>, <s>; spaces and soft
/// breaks as ' ', hard breaks as '\n'.
QString inlines(const QJsonArray &items)
{
    QString out;
    for (const QJsonValue &v : items) {
        const QJsonObject o = v.toObject();
        const QString t = o.value(QLatin1String("t")).toString();
        const QJsonValue c = o.value(QLatin1String("c"));
        if (t == QLatin1String("Str"))
            out += c.toString();
        else if (t == QLatin1String("Space") || t == QLatin1String("SoftBreak"))
            out += QLatin1Char(' ');
        else if (t == QLatin1String("LineBreak"))
            out += QLatin1Char('\n');
        else if (t == QLatin1String("Strong"))
            out += QLatin1String("<b>") + inlines(c.toArray()) + QLatin1String("</b>");
        else if (t == QLatin1String("Emph"))
            out += QLatin1String("<i>") + inlines(c.toArray()) + QLatin1String("</i>");
        else if (t == QLatin1String("Underline"))
            out += QLatin1String("<u>") + inlines(c.toArray()) + QLatin1String("</u>");
        else if (t == QLatin1String("Strikeout"))
            out += QLatin1String("<s>") + inlines(c.toArray()) + QLatin1String("</s>");
        else if (t == QLatin1String("Span"))
            out += inlines(c.toArray().at(1).toArray());
        else
            out += QLatin1Char('[') + t + QLatin1Char(']');
    }
    return out;
}

/// One entry per paragraph; bullet items, whether pandoc sees a list or only
/// our fallback bullet character, as "• text".
QStringList paragraphs(const QJsonArray &blocks)
{
    QStringList out;
    for (const QJsonValue &v : blocks) {
        const QJsonObject o = v.toObject();
        const QString t = o.value(QLatin1String("t")).toString();
        if (t == QLatin1String("Para") || t == QLatin1String("Plain")) {
            QString text = inlines(o.value(QLatin1String("c")).toArray());
            if (text.startsWith(QStringLiteral("\u00B7 ")))
                text = QStringLiteral("• ") + text.mid(2);
            out << text;
        } else if (t == QLatin1String("BulletList")) {
            for (const QJsonValue &item : o.value(QLatin1String("c")).toArray())
                for (const QString &p : paragraphs(item.toArray()))
                    out << QStringLiteral("• ") + p;
        } else {
            out << QLatin1Char('[') + t + QLatin1Char(']');
        }
    }
    return out;
}

/// A length of an OpenDocument file ("0.5in", "1.27cm") in twips, to 5.
int twips(const QString &length)
{
    static const QList<QPair<QString, double>> units{
        {QStringLiteral("in"), 1440.0}, {QStringLiteral("cm"), 1440.0 / 2.54},
        {QStringLiteral("mm"), 144.0 / 2.54}, {QStringLiteral("pt"), 20.0}};
    for (const auto &[unit, factor] : units)
        if (length.endsWith(unit))
            return int(std::lround(length.chopped(unit.size()).toDouble() * factor / 5.0)) * 5;
    return 0;
}

/// A line height of an OpenDocument file: a percentage as it is, a length in
/// twips.
QString lineHeight(const QString &value)
{
    return value.endsWith(QLatin1Char('%')) ? value : QString::number(twips(value));
}

/// A flat OpenDocument text file as one line per paragraph: "[...]" with its
/// alignment, indents and spacing in twips, line height, tab stops
/// ("tab=center@2880") and list membership, then the text with each run's
/// differences from Arial 11 pt plain in <...> before it; a picture as
/// "{image 600x300}" (twips), a footnote or endnote as "{footnote 1: text}"
/// with LibreOffice's number for it.
QStringList openDocumentParagraphs(const QByteArray &fodt)
{
    QHash<QString, QStringList> styles; // style name -> its properties in our words
    QStringList out;
    QXmlStreamReader xml(fodt);
    QString styleName;
    QString para;
    QString runKey;
    int listDepth = 0;
    int frameDepth = 0;
    bool inBody = false;
    QStringList runStack;
    auto setRun = [&](const QString &key) {
        if (key != runKey)
            para += key.isEmpty() ? QStringLiteral("</>") : QStringLiteral("<%1>").arg(key);
        runKey = key;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView name = xml.qualifiedName();
        if (xml.isStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            if (name == u"office:body") {
                inBody = true;
            } else if (!inBody && name == u"style:style") {
                styleName = a.value(QLatin1String("style:name")).toString();
            } else if (!inBody && (name == u"style:paragraph-properties" || name == u"style:text-properties")) {
                QStringList &props = styles[styleName];
                auto attr = [&a](const char *n) { return a.value(QLatin1String(n)).toString(); };
                const QString align = attr("fo:text-align");
                if (!align.isEmpty() && align != QLatin1String("start") && align != QLatin1String("left")
                        && align != QLatin1String("justify"))
                    props << align;
                if (attr("fo:text-align") == QLatin1String("justify"))
                    props << QStringLiteral("justify");
                for (const char *m : {"fo:margin-left", "fo:text-indent", "fo:margin-right", "fo:margin-top",
                                      "fo:margin-bottom"})
                    if (const int t = twips(attr(m)))
                        props << QStringLiteral("%1=%2").arg(QLatin1String(m).mid(3)).arg(t);
                if (!attr("fo:line-height").isEmpty() && attr("fo:line-height") != QLatin1String("100%"))
                    props << QStringLiteral("line-height=") + lineHeight(attr("fo:line-height"));
                if (!attr("style:line-height-at-least").isEmpty())
                    props << QStringLiteral("line-height-at-least=") + lineHeight(attr("style:line-height-at-least"));
                if (attr("fo:font-weight") == QLatin1String("bold"))
                    props << QStringLiteral("b");
                if (attr("fo:font-style") == QLatin1String("italic"))
                    props << QStringLiteral("i");
                if (!attr("style:text-underline-style").isEmpty() && attr("style:text-underline-style") != QLatin1String("none"))
                    props << QStringLiteral("u");
                if (!attr("style:text-line-through-style").isEmpty() && attr("style:text-line-through-style") != QLatin1String("none"))
                    props << QStringLiteral("s");
                if (!attr("fo:font-size").isEmpty() && attr("fo:font-size") != QLatin1String("11pt"))
                    props << attr("fo:font-size");
                if (!attr("fo:color").isEmpty() && attr("fo:color") != QLatin1String("#000000"))
                    props << attr("fo:color");
                if (!attr("style:font-name").isEmpty() && attr("style:font-name") != QLatin1String("Arial"))
                    props << attr("style:font-name");
            } else if (!inBody && name == u"style:tab-stop") {
                const QString type = a.value(QLatin1String("style:type")).toString();
                styles[styleName] << QStringLiteral("tab=%1%2")
                                         .arg(type.isEmpty() || type == QLatin1String("left") ? QString() : type + "@")
                                         .arg(twips(a.value(QLatin1String("style:position")).toString()));
            } else if (inBody && name == u"draw:frame") {
                ++frameDepth;
                setRun(runStack.isEmpty() ? QString() : runStack.last());
                para += QStringLiteral("{image %1x%2}")
                            .arg(twips(a.value(QLatin1String("svg:width")).toString()))
                            .arg(twips(a.value(QLatin1String("svg:height")).toString()));
            } else if (inBody && name == u"text:note") {
                // A footnote or endnote: "{footnote 1: text}" where it stands.
                const QString kind = a.value(QLatin1String("text:note-class")).toString();
                QString citation, body;
                while (xml.readNextStartElement()) {
                    if (xml.qualifiedName() == u"text:note-citation")
                        citation = xml.readElementText();
                    else
                        body += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                }
                para += QStringLiteral("{%1 %2: %3}").arg(kind, citation, body.trimmed());
            } else if (inBody && name == u"text:list") {
                ++listDepth;
            } else if (inBody && (name == u"text:p" || name == u"text:h")) {
                QStringList props = styles.value(a.value(QLatin1String("text:style-name")).toString());
                if (listDepth)
                    props.prepend(listDepth > 1 ? QStringLiteral("list%1").arg(listDepth) : QStringLiteral("list"));
                para = QLatin1Char('[') + props.join(QLatin1Char(' ')) + QLatin1Char(']');
                runKey.clear();
                runStack.clear();
            } else if (inBody && name == u"text:span") {
                runStack.push_back(styles.value(a.value(QLatin1String("text:style-name")).toString()).join(QLatin1Char(' ')));
            } else if (inBody && name == u"text:tab") {
                setRun(runStack.isEmpty() ? QString() : runStack.last());
                para += QLatin1Char('\t');
            } else if (inBody && name == u"text:line-break") {
                setRun(runStack.isEmpty() ? QString() : runStack.last());
                para += QLatin1Char('\n');
            } else if (inBody && name == u"text:s") {
                setRun(runStack.isEmpty() ? QString() : runStack.last());
                para += QString(qMax(1, a.value(QLatin1String("text:c")).toInt()), QLatin1Char(' '));
            }
        } else if (xml.isEndElement()) {
            if (inBody && name == u"text:list")
                --listDepth;
            else if (inBody && name == u"draw:frame")
                --frameDepth;
            else if (inBody && name == u"text:span" && !runStack.isEmpty())
                runStack.pop_back();
            else if (inBody && (name == u"text:p" || name == u"text:h"))
                out << para;
        } else if (frameDepth > 0) {
            continue; // a picture's data
        } else if (xml.isCharacters() && inBody && !xml.isWhitespace()) {
            setRun(runStack.isEmpty() ? QString() : runStack.last());
            para += xml.text();
        } else if (xml.isCharacters() && inBody && !runStack.isEmpty()) {
            setRun(runStack.last());
            para += xml.text();
        }
    }
    return out;
}


/// The body of a flat OpenDocument text file, one entry per paragraph with
/// text and per table, in order: a table as "{T row / row}", its cells apart
/// by " ¦ ", a cell's paragraphs by '|', a cell spanning columns or rows led
/// by "(c2)" or "(r2)", a covered cell (merged into another) "~", a table in
/// a cell in place of the cell's text there. Empty paragraphs outside tables
/// are left out (a file may need one after its last table).
QStringList openDocumentTables(const QByteArray &fodt)
{
    QXmlStreamReader xml(fodt);
    while (!xml.atEnd() && !(xml.isStartElement() && xml.qualifiedName() == u"office:text"))
        xml.readNext();
    // The element xml is at, read to its end: a paragraph's text or a table.
    std::function<QString()> element = [&]() -> QString {
        const QStringView name = xml.qualifiedName();
        if (name == u"table:table") {
            QStringList rows;
            while (xml.readNextStartElement()) {
                if (xml.qualifiedName() != u"table:table-row") {
                    if (xml.qualifiedName() == u"table:table-header-rows" || xml.qualifiedName() == u"table:table-rows")
                        continue; // their rows are the table's
                    xml.skipCurrentElement();
                    continue;
                }
                QStringList cells;
                while (xml.readNextStartElement()) {
                    if (xml.qualifiedName() == u"table:covered-table-cell") {
                        cells << QStringLiteral("~");
                        xml.skipCurrentElement();
                        continue;
                    }
                    const QXmlStreamAttributes a = xml.attributes();
                    QString span;
                    if (const int c = a.value(QLatin1String("table:number-columns-spanned")).toInt(); c > 1)
                        span += QStringLiteral("(c%1)").arg(c);
                    if (const int r = a.value(QLatin1String("table:number-rows-spanned")).toInt(); r > 1)
                        span += QStringLiteral("(r%1)").arg(r);
                    QStringList parts;
                    while (xml.readNextStartElement())
                        parts << element();
                    cells << span + parts.join(QLatin1Char('|'));
                }
                rows << cells.join(QStringLiteral(" \u00a6 "));
            }
            return QStringLiteral("{T ") + rows.join(QStringLiteral(" / ")) + QLatin1Char('}');
        }
        if (name == u"text:p" || name == u"text:h") {
            QString text;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && (xml.qualifiedName() == u"text:p" || xml.qualifiedName() == u"text:h"))
                    break;
                if (xml.isCharacters())
                    text += xml.text();
                else if (xml.isStartElement() && xml.qualifiedName() == u"text:tab")
                    text += QLatin1Char('\t');
                else if (xml.isStartElement() && xml.qualifiedName() == u"text:s")
                    text += QString(qMax(1, xml.attributes().value(QLatin1String("text:c")).toInt()), QLatin1Char(' '));
            }
            return text;
        }
        xml.skipCurrentElement();
        return QString();
    };
    QStringList out;
    while (xml.readNextStartElement()) {
        const bool table = xml.qualifiedName() == u"table:table";
        const QString part = element();
        if (table || !part.isEmpty())
            out << part;
    }
    return out;
}

} // namespace

class tst_rtfinterop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pandocReadsOurRtf();
    void libreOfficeReadsOurRtf();
    void libreOfficeKeepsWhatWeRead();
    void libreOfficeNumbersOurLists();
    void libreOfficeFindsKeptParts();
    void libreOfficeReadsOurFieldsAndLinks();
    void libreOfficeFindsTheSameTables_data();
    void libreOfficeFindsTheSameTables();
};

namespace {

/// Runs LibreOffice on an RTF file to make `format` ("txt:Text", "html");
/// the file it made, or an empty array (with the reason in `log`).
QByteArray convertWithLibreOffice(const QString &soffice, const QTemporaryDir &dir, const QString &file,
                                  const QString &format, const QString &extension, QByteArray *log)
{
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                         QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
                         dir.filePath(QStringLiteral("out")), file});
    proc.waitForFinished(240000);
    *log = proc.readAll();
    QFile out(dir.filePath(QStringLiteral("out/") + QFileInfo(file).completeBaseName() + extension));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

/// What LibreOffice made of an RTF file as a flat document (fodt), or an
/// empty array.
QByteArray convertWithLibreOffice(const QString &soffice, const QTemporaryDir &dir, const QString &file,
                                  QByteArray *log)
{
    return convertWithLibreOffice(soffice, dir, file, QStringLiteral("fodt"), QStringLiteral(".fodt"), log);
}

/// What LibreOffice made of an RTF file in HTML, or an empty array.
QByteArray htmlFromLibreOffice(const QString &soffice, const QTemporaryDir &dir, const QString &file,
                               QByteArray *log)
{
    return convertWithLibreOffice(soffice, dir, file, QStringLiteral("html"), QStringLiteral(".html"), log);
}

} // namespace

void tst_rtfinterop::pandocReadsOurRtf()
{
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty())
        VELKOR_REQUIRE_TOOL("pandoc is not installed");
    QTemporaryDir dir;
    const QString file = writeSample(dir);
    QVERIFY(!file.isEmpty());

    QProcess proc;
    proc.start(pandoc, {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"), QStringLiteral("json"), file});
    QVERIFY(proc.waitForFinished(60000));
    QCOMPARE(proc.exitCode(), 0);
    const QJsonDocument json = QJsonDocument::fromJson(proc.readAllStandardOutput());
    QVERIFY(json.isObject());
    // pandoc keeps no sizes, colours, fonts, alignment or indents; it also
    // drops the empty paragraph.
    const QStringList expected{
        QStringLiteral("Normal <b>fett</b> und <i>kursiv</i> <u>unter</u> <s>durch</s> gross rot Times"),
        QStringLiteral("Grüße „€“ Жx Ａy {Klammer} Schräg\\strich"),
        QStringLiteral("vor\nnach"),
        QStringLiteral("• Punkt eins"),
        QStringLiteral("• Punkt zwei"),
        QStringLiteral("a b"),
        longText(),
    };
    QCOMPARE(paragraphs(json.object().value(QLatin1String("blocks")).toArray()), expected);
}

void tst_rtfinterop::libreOfficeReadsOurRtf()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        VELKOR_REQUIRE_TOOL("LibreOffice is not installed");
    QTemporaryDir dir;
    const QString file = writeSample(dir);
    QVERIFY(!file.isEmpty());

    QByteArray log;
    const QByteArray fodt = convertWithLibreOffice(soffice, dir, file, &log);
    QVERIFY2(!fodt.isEmpty(), log.constData());

    const QStringList expected{
        QStringLiteral("[]Normal <b>fett</> und <i>kursiv</> <u>unter</> <s>durch<20pt> gross<#ff0000> rot"
                       "<10.5pt Times New Roman> Times"),
        QStringLiteral("[center]Grüße „€“ Жx Ａy {Klammer} Schräg\\strich"),
        QStringLiteral("[end margin-left=1440 text-indent=-720 margin-right=720]vor\nnach"),
        QStringLiteral("[list margin-left=200 text-indent=-200]Punkt eins"),
        QStringLiteral("[list margin-left=200 text-indent=-200]Punkt zwei"),
        QStringLiteral("[]a\tb"),
        QStringLiteral("[]"),
        QStringLiteral("[]") + longText(),
    };
    QCOMPARE(openDocumentParagraphs(fodt), expected);
}

void tst_rtfinterop::libreOfficeKeepsWhatWeRead()
{
    // A file from elsewhere, read and saved by us: LibreOffice finds its
    // spacing, tab stops, picture, footnote (as a footnote) and symbol font.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        VELKOR_REQUIRE_TOOL("LibreOffice is not installed");
    QImage red(4, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const QByteArray source =
        R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1\fnil\fcharset2 Symbol;}}\fs22 )"
        R"(\pard\sb240\sa120\sl360\slmult1 Abstand\par )"
        R"(\pard\sl-300\slmult0 Genau\par )"
        R"(\pard\tx1440\tqc\tx2880\tqr\tx4320\tqdec\tx5760 a\tab b\tab c\tab 1,5\par )"
        R"(\pard Bild {\pict\pngblip\picwgoal600\pichgoal300 )" + png.toHex() + R"(}\par )"
        R"(\pard Text{\super\chftn}{\footnote\pard\plain\f0\fs22{\super\chftn} Notiz.} und{\super\chftn})"
        R"({\footnote\ftnalt\pard\plain\f0\fs22{\super\chftn} Endnote.} ohne*{\footnote\pard\plain\f0\fs22 * Stern}\par )"
        R"(\pard Griechisch: {\f1 ab}\par )"
        R"({\*\listtable{\list{\listlevel\levelnfc23}{\listlevel\levelnfc23}\listid3}})"
        R"({\*\listoverridetable{\listoverride\listid3\ls2}})"
        R"(\pard\ls2\fi-360\li720 oben\par\pard\ls2\ilvl1\fi-360\li1440 unten\par\pard\ls2\fi-360\li720 wieder\par})";
    QTextDocument doc;
    QVERIFY(rtf::read(source, &doc));
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("gelesen.rtf"), rtf::write(doc));
    QVERIFY(!file.isEmpty());

    QByteArray log;
    const QByteArray fodt = convertWithLibreOffice(soffice, dir, file, &log);
    QVERIFY2(!fodt.isEmpty(), log.constData());
    // LibreOffice reads a symbol font's text as the private-use characters
    // the font's glyphs sit at: U+F061 is the Symbol font's alpha.
    const QStringList expected{
        QStringLiteral("[margin-top=240 margin-bottom=120 line-height=150%]Abstand"),
        QStringLiteral("[line-height=300]Genau"),
        QStringLiteral("[tab=1440 tab=center@2880 tab=right@4320 tab=char@5760]a\tb\tc\t1,5"),
        QStringLiteral("[]Bild {image 600x300}"),
        QStringLiteral("[]Text{footnote 1: Notiz.} und{endnote i: Endnote.} ohne*{footnote 2: * Stern}"),
        QStringLiteral("[]Griechisch: <Symbol>\uF061\uF062"),
        QStringLiteral("[list]oben"),
        QStringLiteral("[list2]unten"),
        QStringLiteral("[list]wieder"),
    };
    QCOMPARE(openDocumentParagraphs(fodt), expected);
    QVERIFY(fodt.contains(QByteArray("<office:binary-data>" + png.toBase64().left(40))));
}

void tst_rtfinterop::libreOfficeNumbersOurLists()
{
    // A numbered list of three levels and a page break, read and saved by
    // us: LibreOffice numbers the items as the file did (its text export
    // puts a space after the number) and breaks the page.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        VELKOR_REQUIRE_TOOL("LibreOffice is not installed");
    const QByteArray source =
        R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\fs22 )"
        R"({\*\listtable{\list\listtemplateid9{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720})"
        R"({\listlevel\levelnfc4\levelstartat1{\leveltext\'02\'01);}{\levelnumbers\'01;}\fi-360\li1440})"
        R"({\listlevel\levelnfc2\levelstartat1{\leveltext\'02\'02.;}{\levelnumbers\'01;}\fi-180\li2160}\listid77}})"
        R"({\*\listoverridetable{\listoverride\listid77\listoverridecount0\ls4}})"
        R"(\pard\ls4\fi-360\li720 Eins\par\pard\ls4\ilvl1\fi-360\li1440 Buchstabe\par)"
        R"(\pard\ls4\ilvl2\fi-180\li2160 r1\par\pard\ls4\ilvl2\fi-180\li2160 r2\par\pard\ls4\ilvl2\fi-180\li2160 r3\par)"
        R"(\pard\ls4\fi-360\li720 Zwei\par\pard\page Neue Seite\par})";
    QTextDocument doc;
    QVERIFY(rtf::read(source, &doc));
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("liste.rtf"), rtf::write(doc));
    QVERIFY(!file.isEmpty());

    QByteArray log;
    const QByteArray text = convertWithLibreOffice(soffice, dir, file, QStringLiteral("txt:Text"),
                                                   QStringLiteral(".txt"), &log);
    QVERIFY2(!text.isEmpty(), log.constData());
    QStringList lines;
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed().remove(QChar(0xFEFF));
    const QStringList expected{
        QStringLiteral("1. Eins"), QStringLiteral("a) Buchstabe"), QStringLiteral("i. r1"),
        QStringLiteral("ii. r2"), QStringLiteral("iii. r3"), QStringLiteral("2. Zwei"), QStringLiteral("Neue Seite"),
    };
    QCOMPARE(lines, expected);

    const QByteArray fodt = convertWithLibreOffice(soffice, dir, file, &log);
    QVERIFY2(!fodt.isEmpty(), log.constData());
    QVERIFY2(fodt.contains("fo:break-before=\"page\""), fodt.constData());
}

void tst_rtfinterop::libreOfficeFindsKeptParts()
{
    // Parts of a file the program keeps without editing them (a header, a
    // shape's picture, an object, a picture pair, a text box), read and
    // saved by us: LibreOffice finds them, the header in its own font and
    // colour although the saved file numbers fonts and colours otherwise.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        VELKOR_REQUIRE_TOOL("LibreOffice is not installed");
    auto pngHex = [](int w, int h, QColor colour) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png.toHex();
    };
    const QByteArray red = pngHex(4, 2, Qt::red), blue = pngHex(3, 3, Qt::blue);
    const QByteArray source =
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f2\froman Times New Roman;}{\f5\fmodern Courier New;}})"
        R"({\colortbl;\red0\green128\blue0;\red255\green0\blue0;\red0\green0\blue255;})"
        R"(\pard\f2 Anfang {\header\pard\plain\f5\cf3 Kopfzeile\par})"
        R"({\shp{\*\shpinst\shpleft0\shptop0\shpright600\shpbottom300\shpwr3\shpz0{\sp{\sn shapeType}{\sv 75}})"
        R"({\sp{\sn pib}{\sv {\pict\pngblip\picw4\pich2 )" + red + R"(}}}}})"
        R"( Mitte {\object\objemb{\*\objclass Paint.Picture}\objw600\objh600{\*\objdata 0105})"
        R"({\result{\pict\pngblip\picwgoal600\pichgoal600 )" + blue + R"(}}})"
        R"( Paar {\*\shppict{\pict\pngblip\picwgoal300\pichgoal300 )" + blue + R"(}})"
        R"({\nonshppict{\pict\pngblip\picwgoal300\pichgoal300 )" + red + R"(}} Ende\par)"
        R"(\pard{\shp{\*\shpinst\shpleft0\shptop0\shpright2000\shpbottom1000\shpwr3\shpz1{\sp{\sn shapeType}{\sv 202}})"
        R"({\shptxt\pard\plain Im Rahmen\par}}}\par})";
    QTextDocument doc;
    QVERIFY(rtf::read(source, &doc));
    const QByteArray saved = rtf::write(doc);
    QVERIFY2(!saved.contains("\\f5"), saved.constData()); // numbered by the saved file's table
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("teile.rtf"), saved);
    QVERIFY(!file.isEmpty());

    QByteArray log;
    const QString fodt = QString::fromUtf8(convertWithLibreOffice(soffice, dir, file, &log));
    QVERIFY2(!fodt.isEmpty(), log.constData());
    const QRegularExpressionMatch header =
        QRegularExpression(QStringLiteral(R"re(<style:header>.*?text:style-name="([^"]+)">Kopfzeile<.*?</style:header>)re"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(fodt);
    QVERIFY2(header.hasMatch(), qPrintable(fodt));
    const QRegularExpressionMatch style =
        QRegularExpression(QStringLiteral(R"(<style:style style:name="%1"[^>]*>\s*<style:text-properties([^>]*)>)")
                               .arg(QRegularExpression::escape(header.captured(1))))
            .match(fodt);
    QVERIFY2(style.hasMatch(), qPrintable(header.captured(0)));
    QVERIFY2(style.captured(1).contains(QLatin1String("style:font-name=\"Courier New\"")), qPrintable(style.captured(1)));
    QVERIFY2(style.captured(1).contains(QLatin1String("fo:color=\"#0000ff\"")), qPrintable(style.captured(1)));
    // The shape's picture, the object's result and one of the pair.
    const QString body = fodt.mid(fodt.indexOf(QLatin1String("<office:body>")));
    QCOMPARE(body.count(QLatin1String("<draw:image")), 3);
    QVERIFY(body.contains(QLatin1String("Im Rahmen")));
}

void tst_rtfinterop::libreOfficeReadsOurFieldsAndLinks()
{
    // Fields read and saved by us, one of them edited: LibreOffice finds
    // the links, the date field with its result and the page number field.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        VELKOR_REQUIRE_TOOL("LibreOffice is not installed");
    const QByteArray source =
        R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\fs22 Siehe {\field{\*\fldinst{HYPERLINK "https://example.org/seite"}})"
        R"({\fldrslt{\ul Beispiel}}} oder {\field{\*\fldinst HYPERLINK "mailto:post@example.org"}{\fldrslt Post}}.\par )"
        R"(Stand {\field{\*\fldinst DATE \\@ "dd.MM.yyyy"}{\fldrslt 17.12.2026}}, Seite {\field{\*\fldinst PAGE}}.\par})";
    QTextDocument doc;
    QVERIFY(rtf::read(source, &doc));
    QTextCursor c = doc.find(QStringLiteral("Beispiel"));
    c.setPosition(c.selectionStart() + 4);
    c.insertText(QStringLiteral("-Web")); // "Beis-Webpiel": still the link's text
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("felder.rtf"), rtf::write(doc));
    QVERIFY(!file.isEmpty());

    QByteArray log;
    const QByteArray html = htmlFromLibreOffice(soffice, dir, file, &log);
    QVERIFY2(!html.isEmpty(), log.constData());
    const QByteArray web = R"(<a href="https://example.org/seite">)";
    const QByteArray mail = R"(<a href="mailto:post@example.org">Post</a>)";
    QVERIFY2(html.contains(web), html.constData());
    QVERIFY2(html.indexOf("Beis-Webpiel", html.indexOf(web)) > 0
                 && html.indexOf("</a>", html.indexOf(web)) > html.indexOf("Beis-Webpiel"),
             html.constData());
    QVERIFY2(html.contains(mail), html.constData());
    QVERIFY2(html.contains("<sdfield type=DATETIME"), html.constData());
    // LibreOffice shows a date field as of today, in the field's picture.
    const qsizetype dateField = html.indexOf("<sdfield type=DATETIME");
    const QRegularExpression picture(QStringLiteral(R"(^[^<]*>\d{2}\.\d{2}\.\d{4}<)"));
    QVERIFY2(picture.match(QString::fromUtf8(html.mid(dateField + 1))).hasMatch(), html.constData());
    QVERIFY2(html.contains("<sdfield type=PAGE"), html.constData());
}

void tst_rtfinterop::libreOfficeFindsTheSameTables_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    const QString a = QStringLiteral(" \u00a6 ");
    QTest::newRow("word") << "table-word.rtf"
                          << QStringList{"Vor der Tabelle", "{T Artikel" + a + "Menge" + a + "Preis / Äpfel" + a + "3" + a
                                                                + "1,20 € / Birnen" + a + "5" + a + "2,00 €}",
                                         "Nach der Tabelle"};
    // LibreOffice writes a cell over two columns as one wider cell.
    QTest::newRow("libreoffice") << "table-libreoffice.rtf"
                                 << QStringList{"Vor der Tabelle", "{T Name" + a + "Stadt" + a + "(r2)Betrag / Müller" + a
                                                                       + "Köln" + a + "~ / (c2)Summe" + a + "~" + a + "7,00 €}",
                                                "Nach der Tabelle"};
    // Rows of other cell boundaries in one table, one of them starting
    // further right (LibreOffice places the columns a little otherwise).
    QTest::newRow("widths") << "table-widths.rtf"
                            << QStringList{"Vor",
                                           "{T (c5)Rechnung" + a + "~" + a + "~" + a + "~" + a + "~ / (c3)Posten" + a + "~"
                                               + a + "~" + a + "Menge" + a + "Preis / (c4)Summe" + a + "~" + a + "~" + a
                                               + "~" + a + "12,00 / a" + a + "(c2)b" + a + "~" + a + "(r2)Hoch" + a
                                               + "d / e" + a + "(c2)f" + a + "~" + a + "~" + a + "~ / (c2)Eingerückt" + a
                                               + "~" + a + "(c3)x" + a + "~" + a + "~}",
                                           "Ende"};
    QTest::newRow("abiword") << "table-abiword.rtf"
                             << QStringList{"Vor der Tabelle", "{T Land" + a + "Hauptstadt / Österreich" + a + "Wien / Schweiz" + a + "Bern}",
                                            "Nach der Tabelle"};
    // pandoc ends each cell's paragraph before the cell: an empty one follows.
    QTest::newRow("pandoc") << "table-pandoc.rtf"
                            << QStringList{"{T Name|" + a + "Stadt| / Müller|" + a + "Köln| / Weiß|" + a + "Lübeck|}",
                                           "Nach der Tabelle."};
    QTest::newRow("merges") << "table-merges.rtf"
                            << QStringList{"{T (c2)Breit" + a + "~" + a + "Rechts / (r2)Hoch" + a + "b" + a + "c / ~" + a + "e" + a + "f}",
                                           "Ende"};
    QTest::newRow("nested") << "table-nested.rtf"
                            << QStringList{"{T Außen" + a + "{T i1" + a + "i2 / i3" + a + "i4}|}", "Ende"};
    QTest::newRow("nested with merges")
        << "table-nested-merges.rtf"
        << QStringList{"Vor der Tabelle",
                       "{T Links" + a + "Vorher|{T (c2)Kopf" + a + "~" + a + "(r2)Hoch / Erster Absatz|Zweiter Absatz" + a + "b" + a
                           + "~}|Nachher / Unten" + a + "{T tief}|}",
                       "Ende"};
}

void tst_rtfinterop::libreOfficeFindsTheSameTables()
{
    // A table file from elsewhere and our saved copy of it: LibreOffice
    // finds the same rows, cells, merged cells and text in both.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        VELKOR_REQUIRE_TOOL("LibreOffice is not installed");
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    QFile in(QStringLiteral(VELKOR_TEST_DATA "/rtf/") + file);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(file));
    const QByteArray original = in.readAll();
    QTextDocument doc;
    QVERIFY(rtf::read(original, &doc));
    QTemporaryDir dir;
    const QString originalFile = writeFile(dir, QStringLiteral("original.rtf"), original);
    const QString savedFile = writeFile(dir, QStringLiteral("gespeichert.rtf"), rtf::write(doc));
    QVERIFY(!originalFile.isEmpty() && !savedFile.isEmpty());

    QByteArray log;
    const QByteArray before = convertWithLibreOffice(soffice, dir, originalFile, &log);
    QVERIFY2(!before.isEmpty(), log.constData());
    // What LibreOffice finds in the file itself is what the row expects ...
    QCOMPARE(openDocumentTables(before), expected);
    const QByteArray after = convertWithLibreOffice(soffice, dir, savedFile, &log);
    QVERIFY2(!after.isEmpty(), log.constData());
    // ... and in our copy of it.
    QCOMPARE(openDocumentTables(after), expected);
}

QTEST_MAIN(tst_rtfinterop)
#include "tst_rtfinterop.moc"
