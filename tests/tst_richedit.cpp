#include "platform/richedit.h"

#include <QtTest>

class tst_RichEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void positions();
};

void tst_RichEdit::positions()
{
    RichEdit edit;
    edit.AppendLine(QStringLiteral("ab"));
    edit.AppendLine(QStringLiteral("cd"));
    QCOMPARE(edit.GetText(), QStringLiteral("ab\r\ncd\r\n"));
    QCOMPARE(edit.TextLength(), 8);
}

QTEST_MAIN(tst_RichEdit)
#include "tst_richedit.moc"
