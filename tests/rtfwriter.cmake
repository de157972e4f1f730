# RTF writer, plain-text files and atomic saving; the interop test checks our
# RTF with another program's reader.
velkor_add_test(tst_rtfwriter SOURCES tst_rtfwriter.cpp LIBS velkor_model)
velkor_add_test(tst_plaintext SOURCES tst_plaintext.cpp LIBS velkor_model)
velkor_add_test(tst_atomicfile SOURCES tst_atomicfile.cpp LIBS velkor_model)
velkor_add_test(tst_rtfinterop SOURCES tst_rtfinterop.cpp LIBS velkor_model LABEL interop)
