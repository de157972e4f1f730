velkor_add_test(tst_codepages SOURCES tst_codepages.cpp LIBS velkor_system)
