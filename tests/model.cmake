velkor_add_test(tst_textdocument SOURCES tst_textdocument.cpp LIBS velkor_model)
velkor_add_test(tst_modelview SOURCES tst_modelview.cpp modelview_steps.h LIBS velkor_search)
