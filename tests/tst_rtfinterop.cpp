// Checks that another program's RTF reader (pandoc) understands the RTF we
// write: text, paragraphs, bold, italic, underline, strike-out, characters
// inside and outside Windows-1252, and the bullet fallback text.
#include "platform/docformat.h"
#include "platform/rtf/rtfwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>

namespace {

void add(QTextCursor &c, const QString &text, int style = 0)
{
    CharFormat f;
    f.name = QStringLiteral("Arial");
    f.sizeTwips = 220;
    f.style = style;
    QTextCharFormat q;
    docformat::applyCharFormat(f, RichEdit::FName | RichEdit::FSize | RichEdit::FColor | RichEdit::FStyle, q);
    c.insertText(text, q);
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

} // namespace

class tst_rtfinterop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pandocReadsOurRtf();
};

void tst_rtfinterop::pandocReadsOurRtf()
{
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty())
        QSKIP("pandoc is not installed");

    QTextDocument doc;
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
    QTextBlockFormat centre;
    docformat::setAlignment(centre, ParaFormat::Center);
    c.insertBlock(centre);
    add(c, QStringLiteral("Grüße „€“ Жx Ａy {Klammer} Schräg\\strich"));
    c.insertBlock(QTextBlockFormat());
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
    QVERIFY(!c.currentList());
    QString longText;
    for (int i = 0; i < 100; ++i)
        longText += QStringLiteral("Wort%1 ").arg(i);
    add(c, longText.trimmed());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("probe.rtf"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(rtf::write(doc));
    out.close();

    QProcess proc;
    proc.start(pandoc, {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"), QStringLiteral("json"), file});
    QVERIFY(proc.waitForFinished(60000));
    QCOMPARE(proc.exitCode(), 0);
    const QJsonDocument json = QJsonDocument::fromJson(proc.readAllStandardOutput());
    QVERIFY(json.isObject());
    const QStringList expected{
        QStringLiteral("Normal <b>fett</b> und <i>kursiv</i> <u>unter</u> <s>durch</s>"),
        QStringLiteral("Grüße „€“ Жx Ａy {Klammer} Schräg\\strich"),
        QStringLiteral("vor\nnach"),
        QStringLiteral("• Punkt eins"),
        QStringLiteral("• Punkt zwei"),
        longText.trimmed(),
    };
    QCOMPARE(paragraphs(json.object().value(QLatin1String("blocks")).toArray()), expected);
}

QTEST_MAIN(tst_rtfinterop)
#include "tst_rtfinterop.moc"
