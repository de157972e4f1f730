# Replace-all against the loop it stands for; the find and replace commands
# and their dialogs on the frame.
velkor_add_test(tst_replaceall SOURCES tst_replaceall.cpp LIBS velkor_search)
velkor_add_test(tst_findreplace SOURCES tst_findreplace.cpp LIBS velkor_app LABEL frame)

# Ctrl+F, Enter, Ctrl+R and replace-all in the real program under Xvfb.
add_test(NAME e2e_find_replace
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/find_replace.sh $<TARGET_FILE:velkor-edit>)
set_tests_properties(e2e_find_replace PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77)
