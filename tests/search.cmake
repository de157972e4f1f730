velkor_add_test(tst_search SOURCES tst_search.cpp LIBS velkor_search)
