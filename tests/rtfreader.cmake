velkor_add_test(tst_rtfreader SOURCES tst_rtfreader.cpp LIBS velkor_widgets)
velkor_add_test(tst_rtfcorpus SOURCES tst_rtfcorpus.cpp LIBS velkor_model LABEL fuzz-corpus)
target_compile_definitions(tst_rtfcorpus PRIVATE VELKOR_FUZZ_CORPUS="${CMAKE_SOURCE_DIR}/fuzz/corpus")
