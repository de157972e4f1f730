# Runs the RTF reader's fuzz corpus once through the sanitizer-built fuzz
# target (scripts/test.sh builds it with clang and exports its path). Skipped
# when no fuzz binary was built.
add_test(NAME fuzz_corpus_sanitizers
  COMMAND sh -c "if [ -x \"$VELKOR_FUZZ_BINARY\" ]; then exec \"$VELKOR_FUZZ_BINARY\" -runs=0 -timeout=10 -rss_limit_mb=2048 \"$0\"; else echo 'no fuzz binary built'; exit 77; fi" ${CMAKE_SOURCE_DIR}/fuzz/corpus)
set_tests_properties(fuzz_corpus_sanitizers PROPERTIES
  SKIP_RETURN_CODE 77 LABELS fuzz TIMEOUT 600
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")

# The same corpus through the target that also lays the documents out.
# Fontconfig's caches, which stay until the process ends, are not leaks.
add_test(NAME fuzz_corpus_layout
  COMMAND sh -c "if [ -x \"$VELKOR_FUZZ_LAYOUT_BINARY\" ]; then exec \"$VELKOR_FUZZ_LAYOUT_BINARY\" -runs=0 -timeout=30 -rss_limit_mb=2048 \"$0\"; else echo 'no fuzz binary built'; exit 77; fi" ${CMAKE_SOURCE_DIR}/fuzz/corpus)
set_tests_properties(fuzz_corpus_layout PROPERTIES
  SKIP_RETURN_CODE 77 LABELS fuzz TIMEOUT 600
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/fuzz/lsan.supp;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
