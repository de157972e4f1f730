velkor_add_test(tst_richedit SOURCES tst_richedit.cpp LIBS velkor_widgets)
# The busy cursor and the progress of long operations.
velkor_add_test(tst_busy SOURCES tst_busy.cpp LIBS velkor_widgets)
