// The format bar in the frame: its members, the document windows' sync, the
// active document as the target, and the bar with no document at all.
#include "comboboxpick.h"
#include "frametestenv.h"

#include "format/formatbar.h"
#include "platform/designer.h"
#include "platform/errordisplay.h"
#include "platform/errors.h"
#include "platform/formatcontrols.h"
#include "platform/richedit.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QListWidget>

namespace {

/// A host whose part of the sync fails, noting the window's flag meanwhile.
class FailingHost : public NullDocumentHost
{
public:
    QList<bool> syncingSeen;
    void ShowSelectionFormat(TForm2 *document) override
    {
        syncingSeen << document->FSyncing;
        throw Failure(QStringLiteral("Anzeige fehlgeschlagen"));
    }
};

void format(RichEdit *edit, int start, int length, const CharFormat &f, int fields)
{
    edit->SetSelection(start, length);
    edit->SetSelectionFormat(f, fields);
}

} // namespace

class tst_FormatFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { commonInitTestCase(); }

    void membersAreTheBarsControls()
    {
        FrameEnv env;
        TForm1 *f = env.frame.get();
        const std::pair<QWidget *, const char *> controls[] = {
            {f->Panel8, "Panel8"},         {f->FontComboBox1, "FontComboBox1"},
            {f->ComboBox2, "ComboBox2"},   {f->UpDown1, "UpDown1"},
            {f->ColorComboBox1, "ColorComboBox1"}, {f->RxSpeedButton9, "RxSpeedButton9"},
            {f->RxSpeedButton12, "RxSpeedButton12"}, {f->RxSpeedButton16, "RxSpeedButton16"},
        };
        for (const auto &[widget, name] : controls) {
            QVERIFY(widget);
            QCOMPARE(widget->objectName(), QString::fromLatin1(name));
            QCOMPARE(f->findChild<QWidget *>(QString::fromLatin1(name)), widget);
        }
        QCOMPARE(f->FormatBar->RxSpeedButton14, f->RxSpeedButton14);
        QCOMPARE(f->AlignmentGroup->buttons().size(), 3);
    }

    void selectionChangesShowTheFormat()
    {
        FrameEnv env;
        TForm2 *doc = env.newDocument();
        RichEdit *edit = doc->RichEdit1;
        edit->InsertPlainText(QStringLiteral("fett normal"));
        CharFormat bold;
        bold.style = CharFormat::Bold;
        bold.setSize(16);
        format(edit, 0, 4, bold, FStyle | FSize);
        edit->SetSelection(1, 0);
        QVERIFY(env.frame->RxSpeedButton9->isChecked());
        QCOMPARE(env.frame->ComboBox2->currentText(), QStringLiteral("16"));
        edit->SetSelection(7, 0);
        QVERIFY(!env.frame->RxSpeedButton9->isChecked());
        QCOMPARE(env.frame->ComboBox2->currentText(), QStringLiteral("11"));
        QVERIFY(!doc->FSyncing);
    }

    void clickOnBoldFormatsTheSelection()
    {
        FrameEnv env;
        TForm2 *doc = env.newDocument();
        RichEdit *edit = doc->RichEdit1;
        edit->InsertPlainText(QStringLiteral("ein Wort"));
        edit->SetModified(false);
        edit->SetSelection(4, 4);
        QVERIFY(env.frame->ActiveTextAttributes().IsSelection());
        QTest::mouseClick(env.frame->RxSpeedButton9, Qt::LeftButton);
        QVERIFY(edit->SelectionFormat().style & CharFormat::Bold);
        QVERIFY(edit->IsModified());
        edit->SetSelection(0, 3);
        QVERIFY(!(edit->SelectionFormat().style & CharFormat::Bold));
        edit->SetSelection(0, 0);
        QVERIFY(!env.frame->ActiveTextAttributes().IsSelection());
    }

    void syncClearsTheFlagWhenAStepFails()
    {
        commonInitTestCase();
        ScriptedDialogs dialogs;
        setDialogs(&dialogs);
        FailingHost host;
        TForm2 doc(nullptr, &host);
        QVERIFY_THROWS_EXCEPTION(Failure, doc.SyncFromSelection());
        QCOMPARE(host.syncingSeen, QList<bool>{true});
        QVERIFY(!doc.FSyncing);
        // Through the selection change, the failure is shown and the flag
        // is cleared all the same.
        runGuarded([&] { doc.RichEdit1SelectionChange(); });
        QVERIFY(!doc.FSyncing);
        QCOMPARE(dialogs.askedOf(QStringLiteral("message")).size(), 1);
        setDialogs(nullptr);
    }

    // The handlers look at the active document's flag: a window that is not
    // active showing its format lets the font box write into the active one.
    void handlersAskTheActiveDocument()
    {
        FrameEnv env;
        TForm2 *inactive = env.newDocument();
        inactive->RichEdit1->InsertPlainText(QStringLiteral("abc"));
        CharFormat courier;
        courier.name = QStringLiteral("Courier New");
        format(inactive->RichEdit1, 0, 3, courier, FName);
        TForm2 *active = env.newDocument();
        QCOMPARE(env.frame->ActiveDocument(), active);
        QCOMPARE(active->RichEdit1->DefaultFormat().name, QStringLiteral("Arial"));
        inactive->RichEdit1->SetSelection(1, 0);
        QCOMPARE(env.frame->FontComboBox1->FontName(), QStringLiteral("Courier New"));
        QCOMPARE(active->RichEdit1->DefaultFormat().name, QStringLiteral("Courier New"));
        // The active window's own sync writes nothing back.
        active->RichEdit1->SetModified(false);
        active->SyncFromSelection();
        QCOMPARE(env.frame->FontComboBox1->FontName(), QStringLiteral("Courier New"));
        QVERIFY(!active->RichEdit1->IsModified());
    }

    void noDocument()
    {
        FrameEnv env;
        QVERIFY(!env.frame->ActiveDocument());
        QFont before = env.frame->ListBox1->font();
        QTest::mouseClick(env.frame->RxSpeedButton9, Qt::LeftButton);
        QTest::mouseClick(env.frame->RxSpeedButton14, Qt::LeftButton);
        QCOMPARE(beepCount(), 2);
        QVERIFY(env.frame->RxSpeedButton9->isChecked());
        const int times = env.frame->FontComboBox1->findText(QStringLiteral("Times New Roman"));
        QVERIFY(times >= 0);
        pickFromList(env.frame->FontComboBox1, times);
        QCOMPARE(beepCount(), 2);
        const QFont after = env.frame->ListBox1->font();
        QCOMPARE(after.family(), QStringLiteral("Times New Roman"));
        QCOMPARE(after.pixelSize(), before.pixelSize());
        QCOMPARE(after.bold(), before.bold());
        // An empty name leaves the list's font.
        env.frame->SetSpecialCharFontName(QString());
        QCOMPARE(env.frame->ListBox1->font().family(), QStringLiteral("Times New Roman"));
    }
};

QTEST_MAIN(tst_FormatFrame)
#include "tst_formatframe.moc"
