velkor_add_test(tst_paste SOURCES tst_paste.cpp LIBS velkor_search)
