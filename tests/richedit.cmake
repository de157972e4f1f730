velkor_add_test(tst_richedit SOURCES tst_richedit.cpp LIBS velkor_widgets)
