#pragma once
// A pick from a combo box's list as the user makes it, for widget tests.

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

/// Opens the list, chooses the entry at `index` and confirms it with Enter.
inline void pickFromList(QComboBox *box, int index)
{
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    view->setCurrentIndex(view->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
}
