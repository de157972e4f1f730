# The main frame and the document windows.
velkor_add_test(tst_frame SOURCES tst_frame.cpp LIBS velkor_app LABEL frame)
velkor_add_test(tst_docwindow SOURCES tst_docwindow.cpp LIBS velkor_app LABEL frame)
