# The side panels: special characters and the clipboard history.
velkor_add_test(tst_specialchars SOURCES tst_specialchars.cpp LIBS velkor_app LABEL panels)
velkor_add_test(tst_clipboardhistory SOURCES tst_clipboardhistory.cpp LIBS velkor_app LABEL panels)

# The panels of the real program under Xvfb, read through the accessibility
# tree. Skipped (77) when the X or accessibility tools are missing.
add_test(NAME e2e_panels COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/panels.sh $<TARGET_FILE:velkor-edit>)
set_tests_properties(e2e_panels PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77)
