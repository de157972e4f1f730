# Replace-all and find-next on a large document: bench_replace <file.rtf> [word] [runs]
add_executable(bench_replace ${CMAKE_CURRENT_LIST_DIR}/bench_replace.cpp)
target_link_libraries(bench_replace PRIVATE velkor_search)
target_precompile_headers(bench_replace REUSE_FROM velkor_platform)
