# The main frame and the document windows.
velkor_add_test(tst_frame SOURCES tst_frame.cpp LIBS velkor_app LABEL frame)
velkor_add_test(tst_docwindow SOURCES tst_docwindow.cpp LIBS velkor_app LABEL frame)
# A document window with a recording host instead of the frame: links the
# document library alone.
velkor_add_test(tst_documenthost SOURCES tst_documenthost.cpp LIBS velkor_document LABEL frame)
