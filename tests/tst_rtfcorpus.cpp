// Every file of the RTF reader's fuzz seed corpus through the reader: each
// one loads (without the sanitizers, which the fuzz build adds), keeps the
// document free of characters the control must not see, and shows the text
// it is known to hold.
#include "model/rtf/rtfreader.h"

#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>
#include <functional>

class tst_RtfCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void corpusIsThere();
    void loads_data();
    void loads();
};

namespace {

QString corpusDir() { return QStringLiteral(VELKOR_FUZZ_CORPUS); }

/// Text each seed is known to produce (checked when listed).
const QHash<QString, QStringList> &knownContent()
{
    static const QHash<QString, QStringList> known = {
        {"wordpad.rtf", {QString::fromUtf8("Einkaufsliste für März"), QString::fromUtf8("Käse")}},
        {"word.rtf", {QStringLiteral("Jahresbericht 2024"), QStringLiteral("Zweiter Punkt\nSchritt eins")}},
        {"libreoffice.rtf", {QString::fromUtf8("Grüß aus Köln"), QStringLiteral("kursiv und weg klein")}},
        {"abiword.rtf", {QStringLiteral("Titel der Seite"), QStringLiteral("Punkt B")}},
        {"pandoc.rtf", {QString::fromUtf8("Überschrift"), QString::fromUtf8("“Anführung”")}},
        {"unbalanced.rtf", {QStringLiteral("fett")}},
        {"truncated.rtf", {QStringLiteral("Abgeschnitten mitten im Wo")}},
        {"deep.rtf", {QStringLiteral("tief"), QStringLiteral("innen"), QStringLiteral("wieder oben")}},
        {"binhuge.rtf", {QStringLiteral("vor")}},
        {"bin.rtf", {QStringLiteral("a\uFFFCcd")}}, // the picture is one character
        {"codepages.rtf", {QString::fromUtf8("ščř"), QString::fromUtf8("Привет"), QString::fromUtf8("あい"), QString::fromUtf8("αβγ")}},
        {"unicode.rtf", {QString::fromUtf8("€"), QString::fromUtf8("😀")}},
        {"table.rtf", {QStringLiteral("A1\nB1\nC1\nA2\n\nC2\nDanach")}},
        {"fields.rtf", {QStringLiteral("Bild"), QStringLiteral("Verweis")}},
        {"linebreaks.rtf", {QStringLiteral("eins\nzwei\ndrei\nvierfuenf")}},
        {"spacing.rtf", {QStringLiteral("Abstand vor und nach\ngenau\nmindestens\na\tb\tc\t1,5")}},
        {"notes.rtf", {QStringLiteral("Text[1] weiter[2] eigenes*[3]"), QStringLiteral("__________\n[1] Erste Notiz.\n[2] Endnote\nzweiter Absatz\n[3] * Stern")}},
        {"pictures.rtf", {QStringLiteral("Bild \uFFFC und\uFFFC\uFFFC")}},
        {"charsets.rtf", {QString::fromUtf8("Mac: äöüß\nαβ•→\n\uF04A\uF0FC"), QString::fromUtf8("??\u8000Ａ")}},
        {"nested.rtf", {QStringLiteral("eins\nzwei\ndrei\ntief\nvier\nfuenf")}},
    };
    return known;
}

} // namespace

void tst_RtfCorpus::corpusIsThere()
{
    const QStringList files = QDir(corpusDir()).entryList(QDir::Files);
    QVERIFY2(files.size() >= 12, qPrintable(corpusDir()));
    for (auto it = knownContent().begin(); it != knownContent().end(); ++it)
        QVERIFY2(files.contains(it.key()), qPrintable(it.key()));
}

void tst_RtfCorpus::loads_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(corpusDir());
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

void tst_RtfCorpus::loads()
{
    QFETCH(QString, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();

    QTextDocument doc;
    const bool ok = rtf::read(data, &doc);
    QCOMPARE(ok, rtf::looksLikeRtf(data));
    if (!ok)
        QVERIFY(doc.isEmpty());

    const QString raw = doc.toRawText();
    // A form feed may stay: unicode.rtf names one by number (\u12). A
    // frame's markers are there only for a table (tables in cells too): one
    // start per cell, one end for the table.
    int frames = 0, cells = 0;
    const std::function<void(QTextFrame *)> count = [&](QTextFrame *parent) {
        for (QTextFrame *frame : parent->childFrames()) {
            auto *table = qobject_cast<QTextTable *>(frame);
            QVERIFY(table);
            ++frames;
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < table->columns(); ++c)
                    cells += table->cellAt(r, c).row() == r && table->cellAt(r, c).column() == c;
            count(table);
        }
    };
    count(doc.rootFrame());
    QCOMPARE(raw.count(QChar(0xFDD1)), qsizetype(frames));
    QCOMPARE(raw.count(QChar(0xFDD0)), qsizetype(cells));
    for (QChar c : {QChar(0x2028), QChar(0x000A), QChar(0x000D)})
        QVERIFY2(!raw.contains(c), qPrintable(QString::number(c.unicode(), 16)));

    const QString text = doc.toPlainText();
    const QStringList expected = knownContent().value(QFileInfo(path).fileName());
    for (const QString &part : expected)
        QVERIFY2(text.contains(part), qPrintable(part + " not in: " + text.left(300)));
}

QTEST_MAIN(tst_RtfCorpus)
#include "tst_rtfcorpus.moc"
