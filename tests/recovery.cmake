# Recovery copies: the record, the timing rule, the folders and locks of
# runs (model), and the frame's copies, dialog and reopening (frame).
velkor_add_test(tst_recovery SOURCES tst_recovery.cpp LIBS velkor_model LABEL recovery)
velkor_add_test(tst_recoveryframe SOURCES tst_recoveryframe.cpp LIBS velkor_app LABEL recovery)
# The real program under Xvfb: typed into a file and a new document, killed
# with SIGKILL, started again; both come back from the recovery dialog and
# are saved.
add_test(NAME e2e_recovery
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/recovery.sh $<TARGET_FILE:velkor-edit>)
set_tests_properties(e2e_recovery PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77)
