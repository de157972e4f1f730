# Document window commands: the date-and-time text, the editing, view, print
# and date commands, and the end-to-end run of the real program.
velkor_add_test(tst_datetimetext SOURCES tst_datetimetext.cpp LIBS velkor_document)

# The real program under Xvfb, driven with xdotool. Skipped (77) when the
# X tools are missing. The "screenshot" target runs it once more and keeps
# the picture of the frame for the README.
add_test(NAME e2e_velkor_edit
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_e2e.sh $<TARGET_FILE:velkor-edit>)
set_tests_properties(e2e_velkor_edit PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77)
add_custom_target(screenshot
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_e2e.sh $<TARGET_FILE:velkor-edit>
          ${CMAKE_SOURCE_DIR}/docs/screenshot.png
  DEPENDS velkor-edit
  COMMENT "Taking docs/screenshot.png of the running program"
  USES_TERMINAL)

velkor_add_test(tst_doccommands SOURCES tst_doccommands.cpp LIBS velkor_app LABEL frame)
