# The format bar: its controls, its handlers and sync on a bare control, and
# its wiring in the frame.
velkor_add_test(tst_formatcontrols SOURCES tst_formatcontrols.cpp LIBS velkor_format LABEL format)
velkor_add_test(tst_formatbar SOURCES tst_formatbar.cpp LIBS velkor_format LABEL format)
velkor_add_test(tst_formatframe SOURCES tst_formatframe.cpp LIBS velkor_app LABEL format)

# The format bar on the real program under Xvfb: bold and a size on a word,
# saved and shown again, read through the accessibility tree.
add_test(NAME e2e_formatbar
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/formatbar.sh $<TARGET_FILE:velkor-edit>)
set_tests_properties(e2e_formatbar PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77)

# The font box following fonts installed while the program runs, on a
# fontconfig configuration of the test's own.
velkor_add_test(tst_fontrefresh SOURCES tst_fontrefresh.cpp LIBS velkor_format PkgConfig::FONTCONFIG LABEL format)
