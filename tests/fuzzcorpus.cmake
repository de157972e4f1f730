# Runs the RTF reader's fuzz corpus once through each sanitizer-built fuzz
# target. The targets need clang, so they are normally built in a folder of
# their own (scripts/test.sh builds them in build-fuzz beside this build);
# VELKOR_FUZZ_BUILD_DIR names that folder. A build configured with
# VELKOR_BUILD_FUZZ=ON runs its own targets instead. The environment
# variables VELKOR_FUZZ_BINARY and VELKOR_FUZZ_LAYOUT_BINARY, when set, name
# the targets for one run. Skipped (77) when a target is not there; under CI
# that is a failure (see skip.sh).
set(VELKOR_FUZZ_BUILD_DIR "${CMAKE_SOURCE_DIR}/build-fuzz" CACHE PATH
  "Build folder of the fuzz targets (configured with VELKOR_BUILD_FUZZ=ON) whose corpus tests run here")

set(VELKOR_FUZZ_ENVIRONMENT
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1)

# velkor_add_fuzz_corpus_test(NAME TARGET VARIABLE OPTIONS... [ENVIRONMENT VAR=VALUE...])
function(velkor_add_fuzz_corpus_test name target variable)
  cmake_parse_arguments(F "" "" "ENVIRONMENT" ${ARGN})
  if(VELKOR_BUILD_FUZZ)
    set(binary $<TARGET_FILE:${target}>)
  else()
    set(binary ${VELKOR_FUZZ_BUILD_DIR}/fuzz/${target})
  endif()
  add_test(NAME ${name}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_corpus.sh ${variable} ${binary}
            ${CMAKE_SOURCE_DIR}/fuzz/corpus ${F_UNPARSED_ARGUMENTS})
  set(environment ${VELKOR_FUZZ_ENVIRONMENT} ${F_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES
    SKIP_RETURN_CODE 77 LABELS fuzz TIMEOUT 600 ENVIRONMENT "${environment}")
endfunction()

velkor_add_fuzz_corpus_test(fuzz_corpus_sanitizers fuzz_rtfreader VELKOR_FUZZ_BINARY
  -timeout=10 -rss_limit_mb=2048)

# The same corpus through the target that also lays the documents out.
# Fontconfig's caches, which stay until the process ends, are not leaks.
velkor_add_fuzz_corpus_test(fuzz_corpus_layout fuzz_layout VELKOR_FUZZ_LAYOUT_BINARY
  -timeout=30 -rss_limit_mb=2048
  ENVIRONMENT LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/fuzz/lsan.supp)
