#pragma once

#include <QComboBox>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPrinter;

// Small building blocks shared by the frame and the document windows: hints,
// menu items with merge groups, speed buttons, the status bar, the splitters,
// the up/down arrows, the colour box and the file dialog components.

/// The part of a hint that the hint line shows (after the first "|").
QString LongHint(const QString &hint);

/// Gives a control its hint (also its accessible description) and its
/// accessible name: the caption without "&", or the hint when it has none.
void SetHint(QWidget *control, const QString &hint, const QString &caption = QString());
/// The hint stored on a control, menu item or menu (empty when none).
QString HintOf(const QObject *object);
/// A key press of Enter or Return without modifiers (the keypad's Enter
/// included): what a list takes as a double-click on its selected entry.
bool IsEnterKey(const QEvent *event);
/// The hint of `control`, else of its nearest enclosing control with a hint.
QString HintUnder(const QWidget *control);

/// A top-level menu with its caption, hint, merge group and help context.
QMenu *MakeMenu(QWidget *owner, const char *name, const QString &caption, const QString &hint,
                int group, int helpContext = 0);
/// A menu item appended to `menu`; its shortcut takes effect while the menu is
/// part of the visible menu bar.
QAction *MakeItem(QMenu *menu, const char *name, const QString &caption,
                  const QKeySequence &shortcut, const QString &hint);
QAction *MakeSeparator(QMenu *menu, const char *name);
int GroupOf(const QMenu *menu);
int HelpContextOf(const QAction *action);

/// The menu bar made of a frame's and a document window's top-level menus:
/// ascending group order; where both have a group, the document's menus of
/// that group replace the frame's. Order within a group is kept.
QList<QMenu *> MergeMenuGroups(const QList<QMenu *> &frame, const QList<QMenu *> &document);

/// A flat speed button: glyph above the caption, hint as tooltip. The "&"
/// of the caption is shown but not bound to a key: the owner decides when
/// the access key applies.
QToolButton *MakeSpeedButton(QWidget *parent, const char *name, const QString &caption,
                             const QString &hint, const QRect &geometry, const QIcon &glyph = QIcon());

/// A status bar with one simple text field. While a long operation reports
/// its progress, the field shows that instead of the simple text.
class TStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *parent = nullptr);
    QString SimpleText() const;
    void SetSimpleText(const QString &text);
    /// The progress shown in place of the simple text; empty for none.
    QString ProgressText() const { return m_progress; }
    void SetProgressText(const QString &text);
    /// What the field shows.
    QString ShownText() const;

private:
    QLabel *m_label;
    QString m_simple;
    QString m_progress;
};

/// A splitter between a side panel and the client area. While the mouse is
/// held a line shows the new edge; on release the panel grows or shrinks by
/// the distance dragged. The line stays at least `Margin` pixels inside the
/// left and right edges of the splitter's parent.
class TSplitter : public QWidget
{
    Q_OBJECT
public:
    enum Side { PanelOnLeft, PanelOnRight };
    static constexpr int Margin = 20;

    TSplitter(QWidget *parent, QWidget *panel, Side side);
    QWidget *Panel() const { return m_panel; }
    /// Where the moving line is while dragging (parent coordinates), else -1.
    int LineX() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int clampedLineX(int parentX) const;

    QWidget *m_panel;
    Side m_side;
    int m_pressOffset = 0;
    int m_startX = 0;
    QPointer<QWidget> m_line;
};

/// Up/down arrows that step a position between Min and Max and show it in the
/// associated box. `Changing` comes before each step, while the box still
/// shows the old number; clearing *allow stops it. A step starts from the
/// number the box shows, brought into Min..Max; when the box shows no
/// number, from the last position.
class TUpDown : public QWidget
{
    Q_OBJECT
public:
    explicit TUpDown(QWidget *parent = nullptr);
    int Min = 0;
    int Max = 100;
    int Position = 0;
    bool Wrap = false;
    QComboBox *Associate = nullptr;
    QToolButton *UpButton;
    QToolButton *DownButton;

    /// One step up (+1) or down (-1), as a click on an arrow does.
    void Step(int delta);

Q_SIGNALS:
    void Changing(bool *allowChange);
    void Changed();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

/// The colour box: the 16 standard colours as swatches without names (the
/// names are there for screen readers only). `Change` runs when the user
/// picks a swatch of another colour than the current one.
class TColorComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorComboBox(QWidget *parent = nullptr);
    QColor ColorValue() const;
    /// Selects the swatch of `color` (if there is one); no notification.
    void SetColorValue(const QColor &color);

Q_SIGNALS:
    void Change();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colorValue;
};

/// The file dialog component: filter in the pipe form, the first pair chosen
/// at opening; Execute() shows it through the dialog seam.
class TFileDialog
{
public:
    enum Kind { Open, Save };
    explicit TFileDialog(Kind kind);
    Kind DialogKind;
    QString Title;
    QString Filter;
    int FilterIndex = 1;
    QString FileName;
    /// True and FileName set when the user chose a file.
    bool Execute(QWidget *parent);
};

/// The print and printer set-up components; both work on one printer that
/// later print jobs use.
class TPrintDialog
{
public:
    explicit TPrintDialog(QPrinter *printer) : m_printer(printer) {}
    QPrinter *Printer() const { return m_printer; }
    bool Execute(QWidget *parent);

private:
    QPrinter *m_printer;
};

class TPrinterSetupDialog
{
public:
    explicit TPrinterSetupDialog(QPrinter *printer) : m_printer(printer) {}
    QPrinter *Printer() const { return m_printer; }
    bool Execute(QWidget *parent);

private:
    QPrinter *m_printer;
};
