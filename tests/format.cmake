# The format bar: its controls, its handlers and sync on a bare control, and
# its wiring in the frame.
velkor_add_test(tst_formatcontrols SOURCES tst_formatcontrols.cpp LIBS velkor_platform LABEL format)
velkor_add_test(tst_formatbar SOURCES tst_formatbar.cpp LIBS velkor_format LABEL format)
velkor_add_test(tst_formatframe SOURCES tst_formatframe.cpp LIBS velkor_app LABEL format)
