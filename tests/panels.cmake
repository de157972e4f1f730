# The side panels: special characters and the clipboard history.
velkor_add_test(tst_specialchars SOURCES tst_specialchars.cpp LIBS velkor_app LABEL panels)
velkor_add_test(tst_clipboardhistory SOURCES tst_clipboardhistory.cpp LIBS velkor_app LABEL panels)
