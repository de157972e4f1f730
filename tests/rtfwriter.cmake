# RTF writer, plain-text files and atomic saving; the interop test checks our
# RTF with another program's reader.
velkor_add_test(tst_rtfwriter SOURCES tst_rtfwriter.cpp LIBS velkor_model)
velkor_add_test(tst_plaintext SOURCES tst_plaintext.cpp LIBS velkor_model)
velkor_add_test(tst_atomicfile SOURCES tst_atomicfile.cpp LIBS velkor_model)
velkor_add_test(tst_rtfinterop SOURCES tst_rtfinterop.cpp LIBS velkor_model LABEL interop)
# The real program under Xvfb: a file with a header and a link opened, a word
# typed, saved; the header and the link must be in the saved bytes.
add_test(NAME e2e_keep_on_save
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/keep_on_save.sh $<TARGET_FILE:velkor-edit>)
set_tests_properties(e2e_keep_on_save PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE 77)
# The real program under Xvfb: Tab through a 2x2 table and past its last
# cell adds a row; the word typed in its first cell is saved in a third row.
add_test(NAME e2e_table_tab
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/table_tab.sh $<TARGET_FILE:velkor-edit>)
set_tests_properties(e2e_table_tab PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE 77)
