# Replace-all against the loop it stands for; the find and replace commands
# and their dialogs on the frame.
velkor_add_test(tst_replaceall SOURCES tst_replaceall.cpp LIBS velkor_search)
velkor_add_test(tst_findreplace SOURCES tst_findreplace.cpp LIBS velkor_app LABEL frame)
