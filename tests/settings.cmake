velkor_add_test(tst_strtoint SOURCES tst_strtoint.cpp LIBS velkor_app)
velkor_add_test(tst_settingsstore SOURCES tst_settingsstore.cpp LIBS velkor_app)
velkor_add_test(tst_placement SOURCES tst_placement.cpp LIBS velkor_app)
velkor_add_test(tst_settingsframe SOURCES tst_settingsframe.cpp LIBS velkor_app)
