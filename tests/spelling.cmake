# Spell checking: which words are checked in which language (the model's
# rules, RTF's languages), the marks over the text control with a test
# dictionary, and the context menu and switch of the document window.
velkor_add_test(tst_spelling SOURCES tst_spelling.cpp LIBS velkor_model)
velkor_add_test(tst_spellcheck SOURCES tst_spellcheck.cpp LIBS velkor_widgets)
velkor_add_test(tst_spellframe SOURCES tst_spellframe.cpp LIBS velkor_app LABEL frame)

# The real program under Xvfb with the German dictionary: a typed sentence,
# only its misspelled word marked (screenshot and accessibility tree), the
# correction from the context menu, saved.
add_test(NAME e2e_spelling
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/spelling.sh $<TARGET_FILE:velkor-edit>)
set_tests_properties(e2e_spelling PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77)
