# The real program under Xvfb with a 1 MB file that is one line without a
# blank: type at its end, save, check the file. Skipped (77) without the X tools.
add_test(NAME e2e_long_line
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_e2e_longline.sh $<TARGET_FILE:velkor-edit>)
set_tests_properties(e2e_long_line PROPERTIES LABELS e2e TIMEOUT 240 SKIP_RETURN_CODE 77)
