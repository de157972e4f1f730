# Spell checking: which words are checked in which language (the model's
# rules, RTF's languages), the marks over the text control with a test
# dictionary, and the context menu and switch of the document window.
velkor_add_test(tst_spelling SOURCES tst_spelling.cpp LIBS velkor_model)
velkor_add_test(tst_spellcheck SOURCES tst_spellcheck.cpp LIBS velkor_widgets)
velkor_add_test(tst_spellframe SOURCES tst_spellframe.cpp LIBS velkor_app LABEL frame)
