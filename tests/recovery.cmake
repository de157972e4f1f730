# Recovery copies: the record, the timing rule, the folders and locks of
# runs (model), and the frame's copies, dialog and reopening (frame).
velkor_add_test(tst_recovery SOURCES tst_recovery.cpp LIBS velkor_model LABEL recovery)
velkor_add_test(tst_recoveryframe SOURCES tst_recoveryframe.cpp LIBS velkor_app LABEL recovery)
