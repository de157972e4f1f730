velkor_add_test(tst_strtoint SOURCES tst_strtoint.cpp LIBS velkor_app)
velkor_add_test(tst_settingsstore SOURCES tst_settingsstore.cpp LIBS velkor_app)
velkor_add_test(tst_placement SOURCES tst_placement.cpp LIBS velkor_app)
velkor_add_test(tst_settingsframe SOURCES tst_settingsframe.cpp LIBS velkor_app)

# The frame's placement under a real window manager (openbox on Xvfb).
# Skipped (77) when the X tools or openbox are missing.
add_test(NAME e2e_placement
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/placement_e2e.sh $<TARGET_FILE:velkor-edit>)
set_tests_properties(e2e_placement PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE 77)
