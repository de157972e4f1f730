velkor_add_test(tst_richedit SOURCES tst_richedit.cpp LIBS velkor_widgets)
# The busy cursor and the progress of long operations.
velkor_add_test(tst_busy SOURCES tst_busy.cpp LIBS velkor_widgets)
# Tables in the text control: keys, selections, deleting, pasting, undo.
velkor_add_test(tst_tables SOURCES tst_tables.cpp LIBS velkor_widgets)
# The paragraph layout, against Qt's own on random documents and edits.
velkor_add_test(tst_flowlayout SOURCES tst_flowlayout.cpp LIBS velkor_widgets)
# What screen readers learn of the rich text control, against Qt's own answers.
velkor_add_test(tst_richeditaccessible SOURCES tst_richeditaccessible.cpp LIBS velkor_widgets)
